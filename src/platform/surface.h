#pragma once
#include <cstdint>
#include <memory>

#include "platform/picture.h"
#include "platform/pixels.h"
#include "platform/types.h"

struct SDL_Surface;

namespace brastelon {

// A drawing surface in the display's 16-bit 5-6-5 pixel format.
class Surface {
 public:
  Surface(int width, int height);
  // The picture converted to 16 bits (low bits of each channel dropped).
  explicit Surface(const Picture& picture);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  int Width() const;
  int Height() const;
  uint16_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, uint16_t value);
  uint16_t* Row(int y);
  const uint16_t* Row(int y) const;
  int PitchBytes() const;

  // Stores the raw value, unconverted, into every pixel.
  void Fill(uint16_t raw);
  // Pixels of this value are skipped when the surface is drawn.
  void SetColorKey(uint16_t key);

  // Copies the whole surface with its top-left corner at (x, y), clipped to dest
  // on all four sides, skipping key-coloured pixels when a key is set.
  void DrawTo(Surface& dest, int x, int y) const;
  // Stretches the surface over rect (clipped to dest) and mixes it with what
  // is there, alpha 0 to 255: red and green (s*a + d*(255-a))/256, blue d + (s-d)*a/256,
  // on 8-bit channels whose low bits are zero.
  void DrawBlendedTo(Surface& dest, TRect rect, int alpha) const;

  SDL_Surface* Sdl() const { return surface_; }

 private:
  SDL_Surface* surface_ = nullptr;
};

}  // namespace brastelon
