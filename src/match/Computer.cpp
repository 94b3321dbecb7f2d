#include "match/Computer.h"

#include "app/Form1.h"
#include "match/Ball.h"
#include "match/MatchFrame.h"

namespace brastelon {

namespace {

// The paddle stays where it is while the ball's top edge lies within this of its centre.
constexpr int32_t kDeadBand = 30;
// The paddle's step up or down, pixels per frame: a person's key step.
constexpr int32_t kTrackingStep = kVerticalStep;
// The push to the right in every frame, pixels.
constexpr int32_t kPush = 1;

}  // namespace

void ComputerMove(TForm1& Form1) {
  GameState& S = Form1.State;
  // 1. Tracking on the ball's top edge, with a dead band around the paddle's centre.
  if (S.Ball.VX > 0) {
    const int32_t h = Form1.DXImageList1.Items.Find("raketka").Height() / 2;
    if (S.Player2.Y + h + kDeadBand < S.Ball.Y) S.Player2.Y += kTrackingStep;
    if (S.Player2.Y + h - kDeadBand > S.Ball.Y) S.Player2.Y -= kTrackingStep;
  }
  // 2. The push: the paddle limits take it back at the right edge.
  S.Player2.X += kPush;
  // 3. The serve: straight towards the left player, no second draw, no sound.
  if (S.Ball.Serve == 2) {
    S.Ball.Serve = 0;
    S.Ball.VX = -kServeSpeed;
    S.Ball.VY = ThreeDraws(Form1);
  }
}

}  // namespace brastelon
