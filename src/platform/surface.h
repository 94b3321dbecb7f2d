#pragma once
#include <cstdint>
#include <memory>

#include "platform/picture.h"
#include "platform/pixels.h"
#include "platform/types.h"

struct SDL_Surface;

namespace brastelon {

// Work the drawing may leave out because no shown pixel depends on it: a fill
// whose pixels opaque drawing covers next, text rendered again unchanged. On
// unless turned off (the tests compare frames drawn both ways).
bool DrawingShortcuts();
void SetDrawingShortcuts(bool on);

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

  // Stores the raw value, unconverted, into every pixel. The pixels are
  // written when they are next read or drawn on, and those an opaque
  // surface's drawing covers first are never written.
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

  // Whether the surface has a colour key: it covers all it is drawn over when not.
  bool Keyed() const { return keyed_; }

 private:
  // A row's pixels, pending fill or not.
  uint16_t* RawRow(int y) const;
  // A fill still pending goes into the pixels.
  void Settle() const;
  // The pending fill where an opaque copy of w x h at (x, y) will not cover it.
  void FillAround(int x, int y, int w, int h);

  SDL_Surface* surface_ = nullptr;
  bool keyed_ = false;
  uint16_t key_ = 0;
  mutable bool fillPending_ = false;
  uint16_t fillValue_ = 0;
};

}  // namespace brastelon
