#pragma once
// The display's 16-bit pixel: 5 bits of red, 6 of green, 5 of blue, red in the high bits.
#include <cstdint>

namespace brastelon {

// A 24-bit colour converted to the display's 5-6-5 pixel: the low bits are dropped.
constexpr uint16_t To565(uint8_t r, uint8_t g, uint8_t b) {
  return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// The 8-bit channels of a 5-6-5 pixel, with the dropped low bits zero.
struct PixelChannels {
  int R;
  int G;
  int B;
};

constexpr PixelChannels From565(uint16_t pixel) {
  return {(pixel >> 11) << 3, ((pixel >> 5) & 63) << 2, (pixel & 31) << 3};
}

}  // namespace brastelon
