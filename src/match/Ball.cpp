#include "match/Ball.h"

#include "app/Form1.h"
#include "app/Numeric.h"

namespace brastelon {

namespace {

// A paddle returns the ball only while the overlap lies strictly inside this.
constexpr int32_t kContactDepth = 30;

// A person's serve: with `key` held while the ball rests on that player's paddle (`restingOn`),
// it leaves at the serve speed, to the right, with a drawn vertical speed.
void PersonServe(TForm1& Form1, TDXInputState key, uint8_t restingOn) {
  TBall& Ball = Form1.State.Ball;
  if (!Form1.DXInput1.IsHeld(key) || Ball.Serve != restingOn) return;
  Ball.Serve = 0;
  Ball.VX = kServeSpeed;
  Ball.VY = ServeDraw(Form1);
}

}  // namespace

int32_t RestOffset(TForm1& Form1) {
  const int rh = Form1.DXImageList1.Items.Find("raketka").Height();
  const int bh = Form1.DXImageList1.Items.Find("boll").Height();
  return int32_t(RoundToInt((long double)rh / 2 - (long double)bh / 2));
}

int32_t ThreeDraws(TForm1& Form1) {
  const int first = Form1.Random.Random(5);
  const int second = Form1.Random.Random(5);
  const int third = Form1.Random.Random(5);
  return int32_t(first - second + third);
}

int32_t ServeDraw(TForm1& Form1) {
  int32_t vy = ThreeDraws(Form1);
  if (vy == 0) vy = ThreeDraws(Form1);  // once more only: a second 0 stands
  return vy;
}

void LeftServe(TForm1& Form1) { PersonServe(Form1, isButton6, 1); }

// Towards the right paddle as well: its contact test of the same frame turns the ball, with the knock.
void RightServe(TForm1& Form1) { PersonServe(Form1, isButton5, 2); }

void WallBounces(TForm1& Form1) {
  TBall& Ball = Form1.State.Ball;
  const int bh = Form1.DXImageList1.Items.Find("boll").Height();
  const int H = Form1.DXDraw1.Display.Height;
  if (Ball.Y < 0) Ball.VY = -Ball.VY;
  if (Ball.Y + bh > H) Ball.VY = -Ball.VY;
}

void LeftPaddleContact(TForm1& Form1) {
  GameState& S = Form1.State;
  const int rw = Form1.DXImageList1.Items.Find("raketka").Width();
  const int rh = Form1.DXImageList1.Items.Find("raketka").Height();
  const int32_t d = rw + S.Player1.X - S.Ball.X;  // depth of the ball's left edge in the paddle
  if (d < kContactDepth && d > 0 && S.Ball.Y > S.Player1.Y && S.Player1.Y + rh > S.Ball.Y && S.Ball.VX < 0) {
    S.Ball.VX = -S.Ball.VX;
    HitSound(Form1);
  }
}

void RightPaddleContact(TForm1& Form1) {
  GameState& S = Form1.State;
  const int bw = Form1.DXImageList1.Items.Find("boll").Width();
  const int rh = Form1.DXImageList1.Items.Find("raketka").Height();
  const int32_t e = S.Ball.X + bw - S.Player2.X;  // depth of the ball's right edge in the paddle
  if (e > 0 && e < kContactDepth && S.Ball.Y > S.Player2.Y && S.Player2.Y + rh > S.Ball.Y && S.Ball.VX > 0) {
    S.Ball.VX = -S.Ball.VX;
    HitSound(Form1);
  }
}

int32_t HitPan(int32_t x, int w) {
  // The quotient first, then the product; halves go to even.
  const long double half = (long double)w / 2;
  const long double perPixel = 7000.0L / half;
  return int32_t(-RoundToInt(((long double)x - half) * perPixel));
}

void HitSound(TForm1& Form1) {
  TWaveCollectionItem& boom = Form1.DXWaveList1.Items.Find("boom");
  if (Form1.State.Sound3D == 1) boom.SetPan(HitPan(Form1.State.Ball.X, Form1.DXDraw1.Display.Width));
  boom.Play(false);
}

void Scoring(TForm1& Form1) {
  GameState& S = Form1.State;
  const int W = Form1.DXDraw1.Display.Width;
  // Both on the ball's left edge.
  if (S.Ball.X < 0) {
    S.Player2.Score += 1;
    S.Ball.Serve = 2;
  }
  if (W < S.Ball.X) {
    S.Player1.Score += 1;
    S.Ball.Serve = 1;
  }
}

void BallPosition(TForm1& Form1) {
  GameState& S = Form1.State;
  switch (S.Ball.Serve) {
    case 0:
      S.Ball.X += S.Ball.VX;
      S.Ball.Y += S.Ball.VY;
      break;
    case 1:
      S.Ball.X = Form1.DXImageList1.Items.Find("raketka").Width() + S.Player1.X - 6;
      S.Ball.Y = S.Player1.Y + RestOffset(Form1);
      break;
    case 2:
      S.Ball.X = S.Player2.X - Form1.DXImageList1.Items.Find("boll").Width() + 5;
      S.Ball.Y = S.Player2.Y + RestOffset(Form1);
      break;
    default:
      break;
  }
}

}  // namespace brastelon
