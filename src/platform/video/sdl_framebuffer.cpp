/*
 * Tabulates, for each level of each 5-6-5 colour channel, the pixel that SDL's own conversion
 * gives in a target format.
 */
#include "platform/video/sdl_framebuffer.h"

#include <cstring>

namespace brastelon {

namespace {

// One 5-6-5 pixel as SDL's own conversion writes it in the format.
Uint32 Converted(Uint16 pixel, const SDL_PixelFormat* format) {
  Uint8 out[4] = {};
  SDL_ConvertPixels(1, 1, SDL_PIXELFORMAT_RGB565, &pixel, 2, format->format, out, 4);
  Uint32 v = 0;
  std::memcpy(&v, out, format->BytesPerPixel);
  return v;
}

}  // namespace

bool TargetFormatFor(const SDL_PixelFormat* format, TargetFormat& out) {
  // A null format, or one of 1 or 3 bytes per pixel, leaves `out` untouched.
  if (!format || (format->BytesPerPixel != 2 && format->BytesPerPixel != 4)) return false;
  out.BytesPerPixel = format->BytesPerPixel;
  for (int v = 0; v < 32; ++v) {
    out.Red[v] = Converted(Uint16(v << 11), format);
    out.Blue[v] = Converted(Uint16(v), format);
  }
  // Green has six bits, so 64 levels: 63 << 5 is 0x07E0.
  for (int v = 0; v < 64; ++v) out.Green[v] = Converted(Uint16(v << 5), format);
  return true;
}

}  // namespace brastelon
