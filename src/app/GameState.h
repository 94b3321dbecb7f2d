#pragma once
#include <cstdint>

#include "platform/base/types.h"

namespace brastelon {

struct TPlayer {
  int32_t X = 0;  // top-left corner of the paddle image
  int32_t Y = 0;
  int32_t Score = 0;
  bool operator==(const TPlayer&) const = default;
};

struct TBall {
  int32_t X = 0;  // top-left corner of the ball image
  int32_t Y = 0;
  uint8_t Serve = 0;  // 0 in flight, 1 resting on the left paddle, 2 on the right one
  int32_t VX = 0;     // pixels per frame
  int32_t VY = 0;
  bool operator==(const TBall&) const = default;
};

// Which screen is shown.
enum : uint8_t { kMatchScreen = 0, kMainMenuScreen = 1, kOptionsScreen = 2 };

// The volume bar of the options screen: its left, top and bottom edges, set at start-up, and
// the reach of its right edge, which a click on the volume row sets and the settings file keeps
// (a value out of reach is read as the default).
inline constexpr int32_t kVolumeBarLeft = 350;
inline constexpr int32_t kVolumeBarTop = 223;
inline constexpr int32_t kVolumeBarBottom = 237;
inline constexpr int32_t kVolumeBarRightMin = 350;
inline constexpr int32_t kVolumeBarRightMax = 550;
inline constexpr int32_t kVolumeBarRightDefault = 450;

// The whole state of a run. Everything is zero until start-up sets it.
struct GameState {
  uint8_t GameScreen = 0;
  uint8_t PlayMode = 0;  // 0 one player against the computer, 1 two players
  TPoint CursorPos;
  uint8_t Resolution = 0;  // 0 is 640x480, 1 is 800x600
  uint8_t Sound3D = 0;     // 1 pans the hit sound by the ball's position
  TRect VolumeBar;
  TPlayer Player1;  // the left paddle
  TPlayer Player2;  // the right paddle
  TBall Ball;
  TPoint PortraitPos;
  TPoint PortraitVel;
};

}  // namespace brastelon
