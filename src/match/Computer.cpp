#include "match/Computer.h"

#include "app/Form1.h"
#include "match/Ball.h"

namespace brastelon {

void ComputerMove(TForm1& Form1) {
  GameState& S = Form1.State;
  // 1. Tracking on the ball's top edge, with a dead band of 30 around the paddle's centre.
  if (S.Ball.VX > 0) {
    const int32_t h = Form1.DXImageList1.Items.Find("raketka").Height() / 2;
    if (S.Player2.Y + h + 30 < S.Ball.Y) S.Player2.Y += 5;
    if (S.Player2.Y + h - 30 > S.Ball.Y) S.Player2.Y -= 5;
  }
  // 2. The push: the paddle limits take it back at the right edge.
  S.Player2.X += 1;
  // 3. The serve: straight towards the left player, no second draw, no sound.
  if (S.Ball.Serve == 2) {
    S.Ball.Serve = 0;
    S.Ball.VX = -10;
    S.Ball.VY = ThreeDraws(Form1);
  }
}

}  // namespace brastelon
