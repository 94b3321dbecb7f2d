#pragma once

namespace brastelon {

class TForm1;

// The computer's right paddle: follows the ball coming towards it, drifts
// one pixel right, and serves at once when the ball rests on it.
void ComputerMove(TForm1& Form1);

}  // namespace brastelon
