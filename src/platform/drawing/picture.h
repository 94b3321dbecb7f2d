#pragma once
#include <cstdint>
#include <vector>

namespace brastelon {

// A 24-bit picture, rows top to bottom, three bytes (red, green, blue) per pixel.
struct Picture {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Rgb;

  bool Empty() const { return Width <= 0 || Height <= 0; }
};

}  // namespace brastelon
