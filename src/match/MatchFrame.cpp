#include "match/MatchFrame.h"

#include "app/Form1.h"
#include "app/Numeric.h"
#include "match/Ball.h"
#include "match/Computer.h"
#include "match/Scores.h"

namespace brastelon {

namespace {

constexpr uint16_t kFieldColour = 200;  // raw 5-6-5 value: a very dark blue

}  // namespace

int64_t CentreLine(int width) { return RoundToInt((long double)width / 2); }

void PaddleLimits(TForm1& Form1) {
  GameState& S = Form1.State;
  const auto& paddle = Form1.DXImageList1.Items.Find("raketka");
  const int32_t rw = paddle.Width(), rh = paddle.Height();
  const int32_t W = Form1.DXDraw1.Display.Width, H = Form1.DXDraw1.Display.Height;
  const int64_t C = CentreLine(W);
  // Eight tests in this order, each on what the ones before it left.
  if (S.Player1.Y < 0) S.Player1.Y = 0;
  if (S.Player1.Y + rh > H) S.Player1.Y = H - rh;
  if (S.Player1.X < 0) S.Player1.X = 0;
  if (int64_t(S.Player1.X + rw) > C) S.Player1.X = int32_t(C - rw);
  if (S.Player2.Y < 0) S.Player2.Y = 0;
  if (S.Player2.Y + rh > H) S.Player2.Y = H - rh;
  if (S.Player2.X + rw > W) S.Player2.X = W - rw;
  if (int64_t(S.Player2.X) < C) S.Player2.X = int32_t(C);
}

void MatchFrame(TForm1& Form1) {
  GameState& S = Form1.State;
  TDXInput& Input = Form1.DXInput1;
  // 1. Clear.
  Form1.DXDraw1.Fill(kFieldColour);
  // 2. One input update for the whole frame.
  Input.Update();
  // 3. The left paddle's keys: W, S, A, D.
  if (Input.IsHeld(isButton3)) S.Player1.Y -= kVerticalStep;
  if (Input.IsHeld(isButton4)) S.Player1.Y += kVerticalStep;
  if (Input.IsHeld(isButton2)) S.Player1.X -= kHorizontalStep;
  if (Input.IsHeld(isButton1)) S.Player1.X += kHorizontalStep;
  // 4. Space serves from the left paddle.
  LeftServe(Form1);
  // 5. The right side: the arrows and Enter, or the computer.
  if (S.PlayMode == 1) {
    if (Input.IsHeld(isUp)) S.Player2.Y -= kVerticalStep;
    if (Input.IsHeld(isDown)) S.Player2.Y += kVerticalStep;
    if (Input.IsHeld(isLeft)) S.Player2.X -= kHorizontalStep;
    if (Input.IsHeld(isRight)) S.Player2.X += kHorizontalStep;
    RightServe(Form1);
  } else {
    ComputerMove(Form1);
  }
  // 6.-11.
  PaddleLimits(Form1);
  WallBounces(Form1);
  LeftPaddleContact(Form1);
  RightPaddleContact(Form1);
  Scoring(Form1);
  BallPosition(Form1);
  // 12. Drawing, later items over earlier ones.
  auto& Items = Form1.DXImageList1.Items;
  Surface* back = Form1.DXDraw1.GetSurface();
  Items.Find("game_fon").Draw(back, 0, 0, 0);
  DrawScores(Form1);
  Items.Find("raketka").Draw(back, S.Player1.X, S.Player1.Y, 0);
  Items.Find("raketka").Draw(back, S.Player2.X, S.Player2.Y, 0);
  Items.Find("boll").Draw(back, S.Ball.X, S.Ball.Y, 0);
}

}  // namespace brastelon
