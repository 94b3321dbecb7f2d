#pragma once
// A surface's pixels: rows of 16-bit values, each row's start 4-byte aligned, the whole
// block aligned for vector loads and zeroed when made.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace brastelon {

class PixelStore {
 public:
  // At least 1x1, as a surface always is.
  PixelStore(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int PitchBytes() const { return pitch_; }
  uint16_t* Row(int y) const {
    return reinterpret_cast<uint16_t*>(pixels_.get() + std::ptrdiff_t(y) * pitch_);
  }

 private:
  struct Release {
    void operator()(uint8_t* p) const;
  };
  int width_;
  int height_;
  int pitch_;
  std::unique_ptr<uint8_t[], Release> pixels_;
};

}  // namespace brastelon
