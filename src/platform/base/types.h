/*
 * Plain value types for points, rectangles and colours, with constexpr helpers that pack a
 * colour's channels and take them apart again.
 */
#pragma once
#include <cstdint>

namespace brastelon {

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TPoint&) const = default;
};

// Right and bottom are exclusive.
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  bool operator==(const TRect&) const = default;
};

// A colour as the canvas takes it: 0x00BBGGRR.
using TColor = uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
// Has a bit set above the low 24, so it equals no value RGB can return.
constexpr TColor clNone = 0x1FFFFFFF;

// Red lands in the low byte: RGB(1, 2, 3) gives 0x030201.
constexpr TColor RGB(uint8_t r, uint8_t g, uint8_t b) { return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16); }
constexpr uint8_t GetRValue(TColor c) { return uint8_t(c & 0xFF); }
constexpr uint8_t GetGValue(TColor c) { return uint8_t((c >> 8) & 0xFF); }
constexpr uint8_t GetBValue(TColor c) { return uint8_t((c >> 16) & 0xFF); }

}  // namespace brastelon
