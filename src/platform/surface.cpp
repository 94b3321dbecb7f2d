#include "platform/surface.h"

#include <SDL.h>

#include <algorithm>

#include "platform/errors.h"

namespace brastelon {

Surface::Surface(int width, int height) {
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), std::max(height, 1), 16, SDL_PIXELFORMAT_RGB565);
  if (!surface_) throw PlatformError(Format("%s cannot be made", "Surface"));
  SDL_SetSurfaceBlendMode(surface_, SDL_BLENDMODE_NONE);
}

Surface::Surface(const Picture& picture) : Surface(picture.Width, picture.Height) {
  for (int y = 0; y < picture.Height; ++y) {
    uint16_t* row = Row(y);
    const uint8_t* src = picture.Rgb.data() + std::size_t(y) * std::size_t(picture.Width) * 3;
    for (int x = 0; x < picture.Width; ++x, src += 3) row[x] = To565(src[0], src[1], src[2]);
  }
}

Surface::~Surface() { SDL_FreeSurface(surface_); }

int Surface::Width() const { return surface_->w; }
int Surface::Height() const { return surface_->h; }
int Surface::PitchBytes() const { return surface_->pitch; }

uint16_t* Surface::Row(int y) {
  return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(surface_->pixels) + std::ptrdiff_t(y) * surface_->pitch);
}
const uint16_t* Surface::Row(int y) const {
  return reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(surface_->pixels) +
                                           std::ptrdiff_t(y) * surface_->pitch);
}
uint16_t Surface::Pixel(int x, int y) const { return Row(y)[x]; }
void Surface::SetPixel(int x, int y, uint16_t value) { Row(y)[x] = value; }

void Surface::Fill(uint16_t raw) { SDL_FillRect(surface_, nullptr, raw); }

void Surface::SetColorKey(uint16_t key) { SDL_SetColorKey(surface_, SDL_TRUE, key); }

void Surface::DrawTo(Surface& dest, int x, int y) const {
  // SDL clips on all four sides and keeps the visible part where it belongs.
  SDL_Rect at{x, y, surface_->w, surface_->h};
  SDL_BlitSurface(surface_, nullptr, dest.surface_, &at);
}

void Surface::DrawBlendedTo(Surface& dest, TRect rect, int alpha) const {
  const TRect full = rect;
  rect.Left = std::max(rect.Left, 0);
  rect.Top = std::max(rect.Top, 0);
  rect.Right = std::min(rect.Right, dest.Width());
  rect.Bottom = std::min(rect.Bottom, dest.Height());
  if (rect.Left >= rect.Right || rect.Top >= rect.Bottom) return;
  const int64_t fullW = int64_t(full.Right) - full.Left;
  const int64_t fullH = int64_t(full.Bottom) - full.Top;
  const int a = alpha;
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    const int sy = int((int64_t(y) - full.Top) * Height() / fullH);
    const uint16_t* src = Row(sy);
    uint16_t* dst = dest.Row(y);
    for (int x = rect.Left; x < rect.Right; ++x) {
      const PixelChannels s = From565(src[(int64_t(x) - full.Left) * Width() / fullW]);
      const PixelChannels d = From565(dst[x]);
      const int r = (s.R * a + d.R * (255 - a)) / 256;
      const int g = (s.G * a + d.G * (255 - a)) / 256;
      // Blue takes the other form of the mix; it can come out one higher.
      const int b = d.B + (((s.B - d.B) * a) >> 8);
      dst[x] = To565(uint8_t(r), uint8_t(g), uint8_t(b));
    }
  }
}

}  // namespace brastelon
