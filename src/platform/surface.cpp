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
uint32_t surfacesMade = 0;

// SplitMix64's finaliser: every input bit reaches every output bit.
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

uint64_t DrawingDigest(std::initializer_list<int64_t> parameters) {
  uint64_t h = 0;
  for (int64_t p : parameters) h = Mix(h ^ uint64_t(p));
  return h;
}

TileContent TileContent::Then(uint64_t drawing) const {
  uint64_t before = 0;
  switch (What) {
    case Unknown:
      return {};
    case Filled:
      before = DrawingDigest({1, Value});
      break;
    case Copied:
      before = DrawingDigest({2, Source, SourceVersion, X, Y});
      break;
    case Drawn:
      before = Digest;
      break;
  }
  TileContent after;
  after.What = Drawn;
  after.Digest = Mix(before ^ Mix(drawing));
  return after;
}

bool DrawingShortcuts() { return shortcuts; }
void SetDrawingShortcuts(bool on) { shortcuts = on; }

Surface::Surface(int width, int height) {
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), std::max(height, 1), 16, SDL_PIXELFORMAT_RGB565);
  if (!surface_) throw PlatformError(Format("%s cannot be made", "Surface"));
  id_ = ++surfacesMade;
  tilesAcross_ = (Width() + kTileWidth - 1) / kTileWidth;
  tilesDown_ = (Height() + kTileHeight - 1) / kTileHeight;
  tiles_.assign(std::size_t(tilesAcross_) * std::size_t(tilesDown_), TileContent{});
  tileGeneration_.assign(tiles_.size(), 0);
  bandGeneration_.assign(std::size_t(tilesDown_), 0);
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
  SettleBand(y / kTileHeight);
  Forget(y / kTileHeight);
  Changed();
  return RawRow(y);
}
const uint16_t* Surface::Row(int y) const {
  SettleBand(y / kTileHeight);
  return RawRow(y);
}
uint16_t Surface::Pixel(int x, int y) const { return Row(y)[x]; }
void Surface::SetPixel(int x, int y, uint16_t value) { Row(y)[x] = value; }

void Surface::Fill(uint16_t raw) {
  Changed();
  fillValue_ = raw;
  ++fillGeneration_;
  if (!shortcuts) SettleAll();
}

void Surface::SettleTile(int tx, int ty) const {
  const std::size_t i = TileIndex(tx, ty);
  if (tileGeneration_[i] == fillGeneration_) return;
  tileGeneration_[i] = fillGeneration_;
  const TileContent filled{TileContent::Filled, fillValue_, 0, 0, 0, 0, 0};
  if (shortcuts && tiles_[i] == filled) return;  // it holds the value already
  tiles_[i] = shortcuts ? filled : TileContent{};
  const int left = tx * kTileWidth, n = std::min(kTileWidth, Width() - left);
  for (int y = ty * kTileHeight, bottom = std::min(y + kTileHeight, Height()); y < bottom; ++y)
    FillRow(RawRow(y) + left, n, fillValue_);
}

void Surface::SettleBand(int ty) const {
  if (bandGeneration_[std::size_t(ty)] == fillGeneration_) return;
  if (!shortcuts) {  // one fill of the whole rows
    for (int y = ty * kTileHeight, bottom = std::min(y + kTileHeight, Height()); y < bottom; ++y)
      FillRow(RawRow(y), Width(), fillValue_);
    for (int tx = 0; tx < tilesAcross_; ++tx) {
      tileGeneration_[TileIndex(tx, ty)] = fillGeneration_;
      tiles_[TileIndex(tx, ty)] = TileContent{};
    }
  } else {
    for (int tx = 0; tx < tilesAcross_; ++tx) SettleTile(tx, ty);
  }
  bandGeneration_[std::size_t(ty)] = fillGeneration_;
}

void Surface::SettleAll() const {
  for (int ty = 0; ty < tilesDown_; ++ty) SettleBand(ty);
}

void Surface::Forget(int ty) {
  for (int tx = 0; tx < tilesAcross_; ++tx) tiles_[TileIndex(tx, ty)] = TileContent{};
}

void Surface::SetColorKey(uint16_t key) {
  keyed_ = true;
  key_ = key;
}

// Tile by tile: a tile that the copy covers whole needs no pending fill, and
// none at all when it holds this very copy already; the others get their fill
// first and then hold unknown pixels.
void Surface::DrawTo(Surface& dest, int x, int y) const {
  // Clipped on all four sides; the visible part stays where it belongs.
  const int sx = std::max(0, -x), sy = std::max(0, -y);
  const int dx = std::max(x, 0), dy = std::max(y, 0);
  const int w = std::min(Width() - sx, dest.Width() - dx), h = std::min(Height() - sy, dest.Height() - dy);
  if (w <= 0 || h <= 0) return;
  dest.Changed();
  const bool opaque = !keyed_ && shortcuts;
  const TileContent mine{TileContent::Copied, 0, id_, version_, x, y, 0};
  const uint64_t drawing = DrawingDigest({keyed_ ? 4 : 3, id_, version_, x, y, key_});
  const int tx0 = dx / kTileWidth, tx1 = (dx + w - 1) / kTileWidth;
  static thread_local std::vector<uint8_t> copy;  // which of the row's tiles get the copy
  copy.assign(std::size_t(tx1 - tx0 + 1), 0);
  for (int ty = dy / kTileHeight, ty1 = (dy + h - 1) / kTileHeight; ty <= ty1; ++ty) {
    const int bandTop = ty * kTileHeight, bandBottom = std::min(bandTop + kTileHeight, dest.Height());
    const int top = std::max(dy, bandTop), bottom = std::min(dy + h, bandBottom);
    bool any = false;
    for (int tx = tx0; tx <= tx1; ++tx) {
      const int tileLeft = tx * kTileWidth, tileRight = std::min(tileLeft + kTileWidth, dest.Width());
      const bool whole = dx <= tileLeft && dx + w >= tileRight && top == bandTop && bottom == bandBottom;
      const std::size_t i = dest.TileIndex(tx, ty);
      uint8_t& needed = copy[std::size_t(tx - tx0)];
      if (opaque && whole) {
        dest.tileGeneration_[i] = dest.fillGeneration_;
        needed = !(dest.tiles_[i] == mine);
        dest.tiles_[i] = mine;
      } else {
        dest.SettleTile(tx, ty);
        dest.tiles_[i] = shortcuts ? dest.tiles_[i].Then(drawing) : TileContent{};
        needed = 1;
      }
      any = any || needed;
    }
    if (!any) continue;
    for (int row = top; row < bottom; ++row) {
      const uint16_t* from = Row(sy + row - dy);
      uint16_t* to = dest.RawRow(row);
      for (int tx = tx0; tx <= tx1;) {
        if (!copy[std::size_t(tx - tx0)]) {
          ++tx;
          continue;
        }
        int end = tx;
        while (end <= tx1 && copy[std::size_t(end - tx0)]) ++end;
        const int left = std::max(dx, tx * kTileWidth), right = std::min(dx + w, end * kTileWidth);
        const uint16_t* source = from + (sx + left - dx);
        if (keyed_)
          CopyKeyedRow(to + left, source, right - left, key_);
        else
          std::memcpy(to + left, source, std::size_t(right - left) * sizeof(uint16_t));
        tx = end;
      }
    }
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
  static thread_local std::vector<int> columns;
  columns.resize(std::size_t(n));
  for (int i = 0; i < n; ++i) columns[std::size_t(i)] = int((int64_t(rect.Left) + i - full.Left) * Width() / fullW);
  static thread_local std::vector<uint16_t> stretched;
  stretched.resize(std::size_t(n));
  int stretchedRow = -1;
  dest.Changed();
  const uint64_t drawing = DrawingDigest({5, id_, version_, full.Left, full.Top, full.Right, full.Bottom, alpha});
  for (int ty = rect.Top / kTileHeight; ty <= (rect.Bottom - 1) / kTileHeight; ++ty)
    for (int tx = rect.Left / kTileWidth; tx <= (rect.Right - 1) / kTileWidth; ++tx) {
      dest.SettleTile(tx, ty);
      TileContent& tile = dest.tiles_[dest.TileIndex(tx, ty)];
      tile = shortcuts ? tile.Then(drawing) : TileContent{};
    }
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    const int sy = int((int64_t(y) - full.Top) * Height() / fullH);
    if (sy != stretchedRow) {
      const uint16_t* src = Row(sy);
      for (int i = 0; i < n; ++i) stretched[std::size_t(i)] = src[columns[std::size_t(i)]];
      stretchedRow = sy;
    }
    BlendRow(dest.RawRow(y) + rect.Left, stretched.data(), n, alpha);
  }
}

}  // namespace brastelon
