#pragma once
// The rules of a match frame on the match alone: paddles, ball and scores, the sizes the rules read,
// the frame's 36 input states and the random generator. The form's match frame and a match held as
// a value (a network match, a replay) both step through these.
#include <array>
#include <cstdint>

#include "app/GameState.h"
#include "app/Random.h"
#include "platform/components/input.h"

namespace brastelon {

// The sizes the rules read: the picture's and the images'.
struct MatchSizes {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t PaddleWidth = 0;
  int32_t PaddleHeight = 0;
  int32_t BallWidth = 0;
  int32_t BallHeight = 0;
  bool operator==(const MatchSizes&) const = default;
};

// A frame's 36 input states: bit n is state n.
struct InputStates {
  static constexpr uint64_t kAll = (uint64_t(1) << kInputStateCount) - 1;
  uint64_t Bits = 0;
  bool Held(TDXInputState s) const { return (Bits >> s) & 1; }
  void Hold(TDXInputState s) { Bits |= uint64_t(1) << s; }
  bool operator==(const InputStates&) const = default;
};

// The states as the input last read them.
InputStates HeldStates(const TDXInput& input);

// What a frame sounds: each return of the ball, with the ball's left edge at the knock (which
// pans it). Both paddles can return the ball in one frame when they meet at the centre line.
struct MatchSounds {
  int Hits = 0;
  std::array<int32_t, 2> HitX{};
  void Hit(int32_t ballX) {
    if (Hits < int(HitX.size())) HitX[std::size_t(Hits++)] = ballX;
  }
};

// The rules' view of one frame of a match.
struct MatchView {
  TPlayer& Player1;
  TPlayer& Player2;
  TBall& Ball;
  uint8_t PlayMode;  // 0 the computer has the right paddle, 1 a person
  const MatchSizes& Sizes;
  TRandom& Random;
  InputStates Held;
  MatchSounds& Sounds;
};

int32_t RestOffset(const MatchSizes& sizes);
int32_t ThreeDraws(TRandom& random);
int32_t ServeDraw(TRandom& random);
void LeftServe(MatchView& m);
void RightServe(MatchView& m);
void WallBounces(MatchView& m);
void LeftPaddleContact(MatchView& m);
void RightPaddleContact(MatchView& m);
void Scoring(MatchView& m);
void BallPosition(MatchView& m);
void ComputerMove(MatchView& m);
void PaddleLimits(MatchView& m);
// A frame's rules, in the frame's order: keys, serves, the right side, limits, ball and points.
void MatchStep(MatchView& m);

// The match as it stands before its first frame: both paddles centred vertically, the left one
// at the left edge, the right one at the right edge, the ball resting on the right paddle, no points.
struct MatchState {
  TPlayer Player1;
  TPlayer Player2;
  TBall Ball;
  bool operator==(const MatchState&) const = default;
};
MatchState StartingMatch(const MatchSizes& sizes);

// A match with its own random generator, as one value that a frame's input states advance.
struct MatchValue {
  MatchState State;
  uint8_t PlayMode = 1;
  SeededRandom Random;
  bool operator==(const MatchValue&) const = default;
  MatchSounds Step(const MatchSizes& sizes, InputStates held);
};

}  // namespace brastelon
