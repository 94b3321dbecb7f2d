// Helper of bench/wallpaper_vs_djpeg.sh and bench/run (not part of the CMake build; they build it
// with tests/support/jpeg_writer.cpp):
//   wallpaper_tool make WIDTH HEIGHT OUT.jpg          a photo-like colour JPEG (plasma fractal)
//   wallpaper_tool convert IN.jpg OUT.bmp [low]       the game's wallpaper conversion
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "settings/Wallpaper.h"
#include "support/jpeg_writer.h"

namespace {

// Draws three independent plasma planes, one per colour channel, adds grain and hands the rows to
// the JPEG writer, or else passes the arguments on to the game's converter. Every random number
// steps this one state, so the order of the draws fixes the picture: the same size gives the same
// pixels on each run. The seed must not be zero, as the shifts and xors would then return zero for
// ever.
uint32_t state = 0x9E3779B9u;

float Random() {  // in -1..1
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return static_cast<float>(state) / 2147483648.0f - 1.0f;
}

// Diamond-square plasma on a (2^k + 1)-square grid, values roughly in 0..1.
std::vector<float> Plasma(int size, float roughness) {
  std::vector<float> g(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
  auto at = [&](int x, int y) -> float& {
    return g[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)];
  };
  at(0, 0) = at(size - 1, 0) = at(0, size - 1) = at(size - 1, size - 1) = 0.5f;
  float amplitude = 0.5f;
  // Each pass fills the points midway between those already set, with smaller noise. Size 5 takes
  // steps 4 and 2, then stops with no gaps; a size other than 2^k + 1 would leave some.
  for (int step = size - 1; step > 1; step /= 2, amplitude *= roughness) {
    const int half = step / 2;
    // Square centres come first, because the edge midpoints below average them.
    for (int y = half; y < size; y += step) {
      for (int x = half; x < size; x += step) {
        at(x, y) = (at(x - half, y - half) + at(x + half, y - half) + at(x - half, y + half) +
                    at(x + half, y + half)) / 4 + Random() * amplitude;
      }
    }
    for (int y = 0; y < size; y += half) {
      // Alternate rows start half a step in, skipping points already set: with size 5 and step 4,
      // row 0 fills x = 2, row 2 fills 0 and 4.
      for (int x = (y / half) % 2 == 0 ? half : 0; x < size; x += step) {
        float sum = 0;
        int n = 0;
        // Border points have three neighbours inside the grid, so the sum is divided by the number
        // found.
        if (x >= half) { sum += at(x - half, y); ++n; }
        if (x + half < size) { sum += at(x + half, y); ++n; }
        if (y >= half) { sum += at(x, y - half); ++n; }
        if (y + half < size) { sum += at(x, y + half); ++n; }
        at(x, y) = sum / static_cast<float>(n) + Random() * amplitude;
      }
    }
  }
  return g;
}

int Make(unsigned width, unsigned height, const char* out) {
  // The smallest power of two covering the longer side, plus one: 1600x1200 gives 2049.
  int size = 2;
  while (static_cast<unsigned>(size) < std::max(width, height)) size *= 2;
  ++size;
  std::vector<unsigned char> rgb(std::size_t{width} * height * 3);
  for (unsigned c = 0; c < 3; ++c) {
    const std::vector<float> g = Plasma(size, 0.55f);
    for (unsigned y = 0; y < height; ++y) {
      for (unsigned x = 0; x < width; ++x) {
        // plus a little grain, as a camera's picture has
        const float v = g[std::size_t{y} * static_cast<std::size_t>(size) + x] * 255.0f + Random() * 6.0f;
        // Noise can push a value outside 0..255, so it is clamped before the narrowing cast: 260.1
        // becomes 255.
        rgb[(std::size_t{y} * width + x) * 3 + c] =
            static_cast<unsigned char>(std::lround(std::fmin(255.0f, std::fmax(0.0f, v))));
      }
    }
  }
  const bool written = brastelon::testing::WriteJpegFile(out, width, height, {.quality = 90}, [&](unsigned y, unsigned char* row) {
    std::copy_n(&rgb[std::size_t{y} * width * 3], std::size_t{width} * 3, row);
  });
  return written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "make" && argc == 5) {
    return Make(static_cast<unsigned>(std::atoi(argv[2])), static_cast<unsigned>(std::atoi(argv[3])), argv[4]);
  }
  // Any fifth argument selects the low conversion; its text is not compared.
  if (command == "convert" && (argc == 4 || argc == 5)) {
    try {
      brastelon::ConvertJpegToBmp(argv[2], argv[3], argc == 5);
      return 0;
    } catch (const brastelon::PlatformError& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
  }
  std::fprintf(stderr, "usage: %s make W H OUT.jpg | convert IN.jpg OUT.bmp [low]\n", argv[0]);
  return 2;
}
