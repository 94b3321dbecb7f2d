#pragma once
#include <cstdint>

namespace brastelon {

class TForm1;

// A person's paddle steps, pixels per frame, while a key is held: up and down, left and right.
inline constexpr int32_t kVerticalStep = 5;
inline constexpr int32_t kHorizontalStep = 3;

// One frame of the match: keys, paddles, ball, points, and the drawing.
void MatchFrame(TForm1& Form1);
// Keeps both paddles in their halves of the field.
void PaddleLimits(TForm1& Form1);
// The centre line: half the width, rounded, halves to even.
int64_t CentreLine(int width);

}  // namespace brastelon
