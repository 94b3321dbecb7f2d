/*
 * Writes both scores as text through the display's canvas, which it releases before returning.
 */
#include "match/Scores.h"

#include <string>

#include "app/Form1.h"

namespace brastelon {

void DrawScores(TForm1& Form1, int32_t left, int32_t right) {
  TCanvas& Canvas = Form1.DXDraw1.Canvas();
  Canvas.Brush.SetStyle(bsClear);
  Canvas.Font.Name = "arial";
  Canvas.Font.Size = 20;
  Canvas.Font.Color = clWhite;
  Canvas.TextOut(10, 10, std::to_string(left));
  // Starts 50 pixels from the right edge: 590 at width 640.
  Canvas.TextOut(Form1.DXDraw1.Display.Width - 50, 10, std::to_string(right));
  Canvas.Release();
}

}  // namespace brastelon
