#pragma once
// JPEG pictures made by libjpeg for the tests, the benchmarks and their tools: in memory, or
// streamed to a file row by row (pictures too large to hold whole).
#include <functional>
#include <string>

namespace brastelon::testing {

struct JpegSettings {
  int components = 3;       // 1 greyscale, 3 colour (RGB), 4 CMYK
  int quality = 75;         // libjpeg's own default
  bool progressive = false;
  bool fullChroma = false;  // colour at every pixel (4:4:4) instead of every other (4:2:0)
};

// Fills the samples of row `y`, width × components of them, in the order the rows are written.
using JpegRow = std::function<void(unsigned y, unsigned char* samples)>;

// The picture compressed.
std::string EncodeJpeg(unsigned width, unsigned height, const JpegSettings& settings, const JpegRow& row);

// The picture compressed into the file at `path`; false when it cannot be written.
bool WriteJpegFile(const std::string& path, unsigned width, unsigned height, const JpegSettings& settings,
                   const JpegRow& row);

}  // namespace brastelon::testing
