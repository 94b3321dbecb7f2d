#pragma once
#include <cstdint>

namespace brastelon {

class TForm1;

// The horizontal speed of every serve, pixels per frame: to the right from a person's serve
// (towards the right paddle from the right player's as well), to the left from the computer's.
inline constexpr int32_t kServeSpeed = 10;

// The ball's steps of a match frame (match/MatchRules.h), on the form's match, with their sounds.
void LeftServe(TForm1& Form1);
void WallBounces(TForm1& Form1);
void LeftPaddleContact(TForm1& Form1);
void RightPaddleContact(TForm1& Form1);
void Scoring(TForm1& Form1);

// The hit sound's pan for a ball at x on a display w wide.
int32_t HitPan(int32_t x, int w);
// The knock of a return with the ball's left edge at ballX, panned by it when panning is on.
void HitSound(TForm1& Form1, int32_t ballX);

}  // namespace brastelon
