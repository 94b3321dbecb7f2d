#include "match/MatchRules.h"

#include "app/Numeric.h"
#include "match/Ball.h"
#include "match/MatchFrame.h"

namespace brastelon {

namespace {

// A paddle returns the ball only while the overlap lies strictly inside this.
constexpr int32_t kContactDepth = 30;

// The computer's paddle stays where it is while the ball's top edge lies within this of its centre.
constexpr int32_t kDeadBand = 30;
// Its step up or down, pixels per frame: a person's key step.
constexpr int32_t kTrackingStep = kVerticalStep;
// Its push to the right in every frame, pixels.
constexpr int32_t kPush = 1;

// A person's serve: with `key` held while the ball rests on that player's paddle (`restingOn`),
// it leaves at the serve speed, to the right, with a drawn vertical speed.
void PersonServe(MatchView& m, TDXInputState key, uint8_t restingOn) {
  if (!m.Held.Held(key) || m.Ball.Serve != restingOn) return;
  m.Ball.Serve = 0;
  m.Ball.VX = kServeSpeed;
  m.Ball.VY = ServeDraw(m.Random);
}

}  // namespace

InputStates HeldStates(const TDXInput& input) {
  InputStates held;
  for (int s = 0; s < kInputStateCount; ++s)
    if (input.IsHeld(TDXInputState(s))) held.Hold(TDXInputState(s));
  return held;
}

int32_t RestOffset(const MatchSizes& sizes) {
  return int32_t(RoundToInt((long double)sizes.PaddleHeight / 2 - (long double)sizes.BallHeight / 2));
}

int32_t ThreeDraws(TRandom& random) {
  const int first = random.Random(5);
  const int second = random.Random(5);
  const int third = random.Random(5);
  return int32_t(first - second + third);
}

int32_t ServeDraw(TRandom& random) {
  int32_t vy = ThreeDraws(random);
  if (vy == 0) vy = ThreeDraws(random);  // once more only: a second 0 stands
  return vy;
}

void LeftServe(MatchView& m) { PersonServe(m, isButton6, 1); }

// Towards the right paddle as well: its contact test of the same frame turns the ball, with the knock.
void RightServe(MatchView& m) { PersonServe(m, isButton5, 2); }

void WallBounces(MatchView& m) {
  if (m.Ball.Y < 0) m.Ball.VY = -m.Ball.VY;
  if (m.Ball.Y + m.Sizes.BallHeight > m.Sizes.Height) m.Ball.VY = -m.Ball.VY;
}

void LeftPaddleContact(MatchView& m) {
  const TPlayer& P = m.Player1;
  TBall& B = m.Ball;
  const int32_t d = m.Sizes.PaddleWidth + P.X - B.X;  // depth of the ball's left edge in the paddle
  if (d < kContactDepth && d > 0 && B.Y > P.Y && P.Y + m.Sizes.PaddleHeight > B.Y && B.VX < 0) {
    B.VX = -B.VX;
    m.Sounds.Hit(B.X);
  }
}

void RightPaddleContact(MatchView& m) {
  const TPlayer& P = m.Player2;
  TBall& B = m.Ball;
  const int32_t e = B.X + m.Sizes.BallWidth - P.X;  // depth of the ball's right edge in the paddle
  if (e > 0 && e < kContactDepth && B.Y > P.Y && P.Y + m.Sizes.PaddleHeight > B.Y && B.VX > 0) {
    B.VX = -B.VX;
    m.Sounds.Hit(B.X);
  }
}

void Scoring(MatchView& m) {
  // Both on the ball's left edge.
  if (m.Ball.X < 0) {
    m.Player2.Score += 1;
    m.Ball.Serve = 2;
  }
  if (m.Sizes.Width < m.Ball.X) {
    m.Player1.Score += 1;
    m.Ball.Serve = 1;
  }
}

void BallPosition(MatchView& m) {
  TBall& B = m.Ball;
  switch (B.Serve) {
    case 0:
      B.X += B.VX;
      B.Y += B.VY;
      break;
    case 1:
      B.X = m.Sizes.PaddleWidth + m.Player1.X - 6;
      B.Y = m.Player1.Y + RestOffset(m.Sizes);
      break;
    case 2:
      B.X = m.Player2.X - m.Sizes.BallWidth + 5;
      B.Y = m.Player2.Y + RestOffset(m.Sizes);
      break;
    default:
      break;
  }
}

void ComputerMove(MatchView& m) {
  TPlayer& P = m.Player2;
  // 1. Tracking on the ball's top edge, with a dead band around the paddle's centre.
  if (m.Ball.VX > 0) {
    const int32_t h = m.Sizes.PaddleHeight / 2;
    if (P.Y + h + kDeadBand < m.Ball.Y) P.Y += kTrackingStep;
    if (P.Y + h - kDeadBand > m.Ball.Y) P.Y -= kTrackingStep;
  }
  // 2. The push: the paddle limits take it back at the right edge.
  P.X += kPush;
  // 3. The serve: straight towards the left player, no second draw, no sound.
  if (m.Ball.Serve == 2) {
    m.Ball.Serve = 0;
    m.Ball.VX = -kServeSpeed;
    m.Ball.VY = ThreeDraws(m.Random);
  }
}

void PaddleLimits(MatchView& m) {
  TPlayer& P1 = m.Player1;
  TPlayer& P2 = m.Player2;
  const int32_t rw = m.Sizes.PaddleWidth, rh = m.Sizes.PaddleHeight;
  const int32_t W = m.Sizes.Width, H = m.Sizes.Height;
  const int64_t C = CentreLine(W);
  // Eight tests in this order, each on what the ones before it left.
  if (P1.Y < 0) P1.Y = 0;
  if (P1.Y + rh > H) P1.Y = H - rh;
  if (P1.X < 0) P1.X = 0;
  if (int64_t(P1.X + rw) > C) P1.X = int32_t(C - rw);
  if (P2.Y < 0) P2.Y = 0;
  if (P2.Y + rh > H) P2.Y = H - rh;
  if (P2.X + rw > W) P2.X = W - rw;
  if (int64_t(P2.X) < C) P2.X = int32_t(C);
}

void MatchStep(MatchView& m) {
  const InputStates& in = m.Held;
  // The left paddle's keys: W, S, A, D.
  if (in.Held(isButton3)) m.Player1.Y -= kVerticalStep;
  if (in.Held(isButton4)) m.Player1.Y += kVerticalStep;
  if (in.Held(isButton2)) m.Player1.X -= kHorizontalStep;
  if (in.Held(isButton1)) m.Player1.X += kHorizontalStep;
  // Space serves from the left paddle.
  LeftServe(m);
  // The right side: the arrows and Enter, or the computer.
  if (m.PlayMode == 1) {
    if (in.Held(isUp)) m.Player2.Y -= kVerticalStep;
    if (in.Held(isDown)) m.Player2.Y += kVerticalStep;
    if (in.Held(isLeft)) m.Player2.X -= kHorizontalStep;
    if (in.Held(isRight)) m.Player2.X += kHorizontalStep;
    RightServe(m);
  } else {
    ComputerMove(m);
  }
  PaddleLimits(m);
  WallBounces(m);
  LeftPaddleContact(m);
  RightPaddleContact(m);
  Scoring(m);
  BallPosition(m);
}

MatchState StartingMatch(const MatchSizes& sizes) {
  MatchState s;
  const int32_t paddleY =
      int32_t(RoundToInt((long double)sizes.Height / 2 - (long double)sizes.PaddleHeight / 2));
  s.Player2.X = sizes.Width - sizes.PaddleWidth;
  s.Player2.Y = paddleY;
  s.Player1.Y = paddleY;
  // The ball rests on the right paddle: the first serve leaves from there.
  s.Ball.Serve = 2;
  s.Ball.X = s.Player2.X - sizes.BallWidth + 5;
  s.Ball.Y = s.Player2.Y + RestOffset(sizes);
  return s;
}

MatchSounds MatchValue::Step(const MatchSizes& sizes, InputStates held) {
  MatchSounds sounds;
  MatchView m{State.Player1, State.Player2, State.Ball, PlayMode, sizes, Random, held, sounds};
  MatchStep(m);
  return sounds;
}

}  // namespace brastelon
