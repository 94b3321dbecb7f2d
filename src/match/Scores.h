#pragma once
#include <cstdint>

namespace brastelon {

class TForm1;

// Both scores in white 20-point "arial" at the top corners.
void DrawScores(TForm1& Form1, int32_t left, int32_t right);

}  // namespace brastelon
