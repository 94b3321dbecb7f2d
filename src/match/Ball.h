#pragma once
#include <cstdint>

namespace brastelon {

class TForm1;

// The horizontal speed of every serve, pixels per frame: to the right from a person's serve
// (towards the right paddle from the right player's as well), to the left from the computer's.
inline constexpr int32_t kServeSpeed = 10;

// How far below a paddle's top the resting ball lies: rh/2 - bh/2, rounded.
int32_t RestOffset(TForm1& Form1);
// First minus second plus third of three draws in 0 to 4: a serve's vertical speed.
int32_t ThreeDraws(TForm1& Form1);
// The vertical speed of a person's serve: three draws, drawn once more on 0.
int32_t ServeDraw(TForm1& Form1);

// The ball's steps of a match frame, in the frame's order.
void LeftServe(TForm1& Form1);
void RightServe(TForm1& Form1);
void WallBounces(TForm1& Form1);
void LeftPaddleContact(TForm1& Form1);
void RightPaddleContact(TForm1& Form1);
void Scoring(TForm1& Form1);
void BallPosition(TForm1& Form1);

// The hit sound's pan for a ball at x on a display w wide.
int32_t HitPan(int32_t x, int w);
// The knock of a return, panned by the ball when panning is on.
void HitSound(TForm1& Form1);

}  // namespace brastelon
