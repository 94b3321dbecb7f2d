#include "match/Scores.h"

#include <string>

#include "app/Form1.h"

namespace brastelon {

void DrawScores(TForm1& Form1) {
  TCanvas& Canvas = Form1.DXDraw1.Canvas();
  Canvas.Brush.SetStyle(bsClear);
  Canvas.Font.Name = "arial";
  Canvas.Font.Size = 20;
  Canvas.Font.Color = clWhite;
  Canvas.TextOut(10, 10, std::to_string(Form1.State.Player1.Score));
  Canvas.TextOut(Form1.DXDraw1.Display.Width - 50, 10, std::to_string(Form1.State.Player2.Score));
  Canvas.Release();
}

}  // namespace brastelon
