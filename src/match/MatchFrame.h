#pragma once
#include <cstdint>
#include <functional>

#include "match/MatchRules.h"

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

// The sizes the rules read, as the form has them now.
MatchSizes SizesOf(TForm1& Form1);
// Runs rules on the form's match with the input states last read, then plays what they sounded.
void FormMatch(TForm1& Form1, const std::function<void(MatchView&)>& rules);
// Plays a frame's sounds.
void PlaySounds(TForm1& Form1, const MatchSounds& sounds);
// Draws a match: the field's colour, the background, the scores, both paddles and the ball.
void DrawMatch(TForm1& Form1, const MatchState& match);

}  // namespace brastelon
