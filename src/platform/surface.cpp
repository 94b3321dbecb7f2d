#include "platform/surface.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/errors.h"
#include "platform/pixel_rows.h"

namespace brastelon {

namespace {
bool shortcuts = true;
}  // namespace

bool DrawingShortcuts() { return shortcuts; }
void SetDrawingShortcuts(bool on) { shortcuts = on; }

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

uint16_t* Surface::RawRow(int y) const {
  return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(surface_->pixels) + std::ptrdiff_t(y) * surface_->pitch);
}

uint16_t* Surface::Row(int y) {
  Settle();
  return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(surface_->pixels) + std::ptrdiff_t(y) * surface_->pitch);
}
const uint16_t* Surface::Row(int y) const {
  Settle();
  return reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(surface_->pixels) +
                                           std::ptrdiff_t(y) * surface_->pitch);
}
uint16_t Surface::Pixel(int x, int y) const { return Row(y)[x]; }
void Surface::SetPixel(int x, int y, uint16_t value) { Row(y)[x] = value; }

void Surface::Fill(uint16_t raw) {
  fillValue_ = raw;
  fillPending_ = true;
  if (!shortcuts) Settle();
}

void Surface::Settle() const {
  if (!fillPending_) return;
  fillPending_ = false;
  for (int y = 0; y < Height(); ++y) FillRow(RawRow(y), Width(), fillValue_);
}

void Surface::FillAround(int x, int y, int w, int h) {
  fillPending_ = false;
  auto fill = [&](int left, int top, int right, int bottom) {
    if (left < right)
      for (int row = top; row < bottom; ++row) FillRow(RawRow(row) + left, right - left, fillValue_);
  };
  const int W = Width(), H = Height();
  fill(0, 0, W, y);
  fill(0, y + h, W, H);
  fill(0, y, x, y + h);
  fill(x + w, y, W, y + h);
}

void Surface::SetColorKey(uint16_t key) {
  keyed_ = true;
  key_ = key;
}

void Surface::DrawTo(Surface& dest, int x, int y) const {
  // Clipped on all four sides; the visible part stays where it belongs.
  const int sx = std::max(0, -x), sy = std::max(0, -y);
  const int dx = std::max(x, 0), dy = std::max(y, 0);
  const int w = std::min(Width() - sx, dest.Width() - dx), h = std::min(Height() - sy, dest.Height() - dy);
  if (w <= 0 || h <= 0) return;
  if (dest.fillPending_ && !keyed_ && shortcuts)
    dest.FillAround(dx, dy, w, h);  // what this copy covers needs no fill
  for (int row = 0; row < h; ++row) {
    const uint16_t* from = Row(sy + row) + sx;
    uint16_t* to = dest.Row(dy + row) + dx;
    if (keyed_)
      CopyKeyedRow(to, from, w, key_);
    else
      std::memcpy(to, from, std::size_t(w) * sizeof(uint16_t));
  }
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
  const int n = rect.Right - rect.Left;
  // The picture's column under each covered column, once for all rows.
  std::vector<int> columns(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) columns[std::size_t(i)] = int((int64_t(rect.Left) + i - full.Left) * Width() / fullW);
  std::vector<uint16_t> stretched(static_cast<std::size_t>(n));
  int stretchedRow = -1;
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    const int sy = int((int64_t(y) - full.Top) * Height() / fullH);
    if (sy != stretchedRow) {
      const uint16_t* src = Row(sy);
      for (int i = 0; i < n; ++i) stretched[std::size_t(i)] = src[columns[std::size_t(i)]];
      stretchedRow = sy;
    }
    BlendRow(dest.Row(y) + rect.Left, stretched.data(), n, alpha);
  }
}

}  // namespace brastelon
