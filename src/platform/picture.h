#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brastelon {

// A 24-bit picture, rows top to bottom, three bytes (red, green, blue) per pixel.
struct Picture {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Rgb;

  bool Empty() const { return Width <= 0 || Height <= 0; }
};

// Reads a BMP held in memory; throws PlatformError("Bitmap image is not valid").
Picture LoadBmpFromMemory(const void* data, std::size_t size);

// Reads a BMP file; throws "Cannot open file %s" or "Bitmap image is not valid".
Picture LoadBmpFile(const std::string& path);

}  // namespace brastelon
