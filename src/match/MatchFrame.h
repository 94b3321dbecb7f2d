#pragma once
#include <cstdint>

namespace brastelon {

class TForm1;

// One frame of the match: keys, paddles, ball, points, and the drawing.
void MatchFrame(TForm1& Form1);
// Keeps both paddles in their halves of the field.
void PaddleLimits(TForm1& Form1);
// The centre line: half the width, rounded, halves to even.
int64_t CentreLine(int width);

}  // namespace brastelon
