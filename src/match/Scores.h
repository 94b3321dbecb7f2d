#pragma once

namespace brastelon {

class TForm1;

// Both scores in white 20-point "arial" at the top corners.
void DrawScores(TForm1& Form1);

}  // namespace brastelon
