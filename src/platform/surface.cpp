#include "platform/surface.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/errors.h"
#include "platform/pixel_rows.h"

namespace brastelon {

namespace {

bool shortcuts = true;
bool checks = [] {
  const char* asked = std::getenv("BRASTELON_CHECK_SHORTCUTS");
  return asked && std::strcmp(asked, "1") == 0;
}();
uint32_t surfacesMade = 0;

// For each of n places from `start` on, of `over` places a picture of
// `size` pixels is stretched across, the picture pixel there: place x shows
// pixel x * size / over, rounded down, found step by step.
void StretchMap(int64_t start, int n, int64_t size, int64_t over, std::vector<int>& out) {
  out.resize(std::size_t(n));
  int64_t pixel = start * size / over, rest = start * size % over;
  for (int i = 0; i < n; ++i) {
    out[std::size_t(i)] = int(pixel);
    for (rest += size; rest >= over; rest -= over) ++pixel;
  }
}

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

namespace {
TileContent KnownAs(uint64_t digest) { return {digest != 0 ? digest : 1}; }  // 0 stays for unknown
}  // namespace

TileContent TileContent::Filled(uint16_t value) { return KnownAs(DrawingDigest({1, value})); }

TileContent TileContent::Copied(uint32_t source, uint32_t version, int32_t x, int32_t y) {
  return KnownAs(DrawingDigest({2, source, version, x, y}));
}

TileContent TileContent::Then(uint64_t drawing) const {
  if (!Known()) return {};
  return KnownAs(Mix(Digest ^ Mix(drawing)));
}

bool DrawingShortcuts() { return shortcuts; }
void SetDrawingShortcuts(bool on) { shortcuts = on; }
bool ShortcutChecks() { return checks; }
void SetShortcutChecks(bool on) { checks = on; }

void ShortcutMissed(const char* assumed, int x, int y, uint16_t shows, uint16_t belongs) {
  std::fprintf(stderr, "Brastelon: shortcut check: the tile of pixel %d,%d was %s, yet it would show %04X there, not %04X\n",
               x, y, assumed, unsigned(shows), unsigned(belongs));
  std::abort();
}

Surface::Surface(int width, int height) {
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), std::max(height, 1), 16, SDL_PIXELFORMAT_RGB565);
  if (!surface_) throw PlatformError(Format("%s cannot be made", "Surface"));
  id_ = ++surfacesMade;
  tilesAcross_ = (Width() + kTileWidth - 1) / kTileWidth;
  tilesDown_ = (Height() + kTileHeight - 1) / kTileHeight;
  const std::size_t tiles = std::size_t(tilesAcross_) * std::size_t(tilesDown_);
  tiles_.assign(tiles, TileContent{});
  after_.assign(tiles, TileContent{});
  from_.assign(tiles, 0);
  done_.assign(tiles, 0);
  bandPending_.assign(std::size_t(tilesDown_), 0);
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

TRect Surface::TileArea(int tx, int ty) const {
  return {tx * kTileWidth, ty * kTileHeight, std::min((tx + 1) * kTileWidth, Width()),
          std::min((ty + 1) * kTileHeight, Height())};
}

uint16_t* Surface::Row(int y) {
  const int ty = y / kTileHeight;
  SettleBand(ty);
  // Written by hand from here: what the band's tiles hold is no longer known.
  for (int tx = 0; tx < tilesAcross_; ++tx) tiles_[TileIndex(tx, ty)] = after_[TileIndex(tx, ty)] = TileContent{};
  Changed();
  return RawRow(y);
}
const uint16_t* Surface::Row(int y) const {
  SettleBand(y / kTileHeight);
  return RawRow(y);
}
uint16_t Surface::Pixel(int x, int y) const { return Row(y)[x]; }
void Surface::SetPixel(int x, int y, uint16_t value) { Row(y)[x] = value; }

void Surface::Paint(const TRect& area, uint64_t digest) {
  const int left = std::max(area.Left, 0), right = std::min(area.Right, Width());
  const int top = std::max(area.Top, 0), bottom = std::min(area.Bottom, Height());
  if (left >= right || top >= bottom) return;
  Changed();
  for (int ty = top / kTileHeight; ty <= (bottom - 1) / kTileHeight; ++ty) {
    SettleBand(ty);
    for (int tx = left / kTileWidth; tx <= (right - 1) / kTileWidth; ++tx) {
      const std::size_t i = TileIndex(tx, ty);
      tiles_[i] = after_[i] = shortcuts ? tiles_[i].Then(digest) : TileContent{};
    }
  }
}

void Surface::Fill(uint16_t raw) {
  Changed();
  // Whatever was pending is covered; the list starts again with the fill.
  pendingCount_ = 0;
  std::fill(done_.begin(), done_.end(), 0);
  std::fill(from_.begin(), from_.end(), 0);
  if (!shortcuts) {
    for (int y = 0; y < Height(); ++y) FillRow(RawRow(y), Width(), raw);
    std::fill(tiles_.begin(), tiles_.end(), TileContent{});
    std::fill(after_.begin(), after_.end(), TileContent{});
    std::fill(bandPending_.begin(), bandPending_.end(), 0);
    return;
  }
  Drawing& fill = NextDrawing();
  fill.What = Drawing::Filling;
  fill.Area = {0, 0, Width(), Height()};
  fill.Value = raw;
  ++pendingCount_;
  std::fill(after_.begin(), after_.end(), TileContent::Filled(raw));
  std::fill(bandPending_.begin(), bandPending_.end(), 1);
}

Surface::Drawing& Surface::NextDrawing() {
  if (pendingCount_ == pending_.size()) pending_.emplace_back();
  Drawing& d = pending_[pendingCount_];  // its lists keep their room from frame to frame
  d.Source = nullptr;
  d.X = d.Y = d.Alpha = d.Value = 0;
  return d;
}

void Surface::Record(uint64_t digest, bool opaque) {
  Changed();
  const Drawing& drawing = pending_[pendingCount_];
  const TRect a = drawing.Area;
  const auto index = uint32_t(pendingCount_);
  const TileContent copied =
      drawing.Source ? TileContent::Copied(drawing.Source->id_, drawing.Source->version_, drawing.X, drawing.Y)
                     : TileContent{};
  for (int ty = a.Top / kTileHeight; ty <= (a.Bottom - 1) / kTileHeight; ++ty) {
    bandPending_[std::size_t(ty)] = 1;
    for (int tx = a.Left / kTileWidth; tx <= (a.Right - 1) / kTileWidth; ++tx) {
      const TRect t = TileArea(tx, ty);
      const std::size_t i = TileIndex(tx, ty);
      if (opaque && a.Left <= t.Left && a.Right >= t.Right && a.Top <= t.Top && a.Bottom >= t.Bottom) {
        after_[i] = copied;  // nothing drawn before matters to this tile
        from_[i] = index;
      } else {
        after_[i] = after_[i].Then(digest);
      }
    }
  }
  ++pendingCount_;
}

void Surface::Carry(const Drawing& d, const TRect& within) const {
  const int left = std::max(d.Area.Left, within.Left), right = std::min(d.Area.Right, within.Right);
  const int top = std::max(d.Area.Top, within.Top), bottom = std::min(d.Area.Bottom, within.Bottom);
  if (left >= right || top >= bottom) return;
  const int n = right - left;
  switch (d.What) {
    case Drawing::Filling:
      for (int y = top; y < bottom; ++y) FillRow(RawRow(y) + left, n, d.Value);
      break;
    case Drawing::Copying:
      for (int y = top; y < bottom; ++y) {
        const uint16_t* from = d.Source->RawRow(y - d.Y) + (left - d.X);
        if (d.Source->keyed_)
          CopyKeyedRow(RawRow(y) + left, from, n, d.Source->key_);
        else
          std::memcpy(RawRow(y) + left, from, std::size_t(n) * sizeof(uint16_t));
      }
      break;
    case Drawing::Mixing: {
      uint16_t stretched[kTileWidth * 8];
      for (int y = top; y < bottom; ++y) {
        const uint16_t* from = d.Source->RawRow(d.Rows[std::size_t(y - d.Area.Top)]);
        for (int x = left; x < right;) {  // in pieces the size of the buffer
          const int m = std::min(right - x, int(sizeof(stretched) / sizeof(stretched[0])));
          for (int i = 0; i < m; ++i) stretched[i] = from[d.Columns[std::size_t(x + i - d.Area.Left)]];
          BlendRow(RawRow(y) + x, stretched, m, d.Alpha);
          x += m;
        }
      }
      break;
    }
  }
}

// The rows that the band's tiles are about to get, asked of the memory ahead:
// after a frame's wait they are rarely in the cache, and a tile takes one line
// from each of its rows, too far apart for the processor to see them coming.
void Surface::PrefetchBand(int ty, uint32_t end) const {
  for (int tx = 0; tx < tilesAcross_; ++tx) {
    const std::size_t i = TileIndex(tx, ty);
    if (done_[i] == end || KeepsItsPixels(i)) continue;
    const TRect area = TileArea(tx, ty);
    const Drawing* copy = nullptr;  // the first copy it gets, whose rows it reads
    for (uint32_t k = std::max(done_[i], from_[i]); k < end && !copy; ++k)
      if (pending_[k].What == Drawing::Copying) copy = &pending_[k];
    const int left = copy ? std::max(area.Left, copy->Area.Left) : 0;
    const bool across = copy && left < std::min(area.Right, copy->Area.Right);
    for (int y = area.Top; y < area.Bottom; ++y) {
      __builtin_prefetch(RawRow(y) + area.Left, 1);
      if (across && y >= copy->Area.Top && y < copy->Area.Bottom)
        __builtin_prefetch(copy->Source->RawRow(y - copy->Y) + (left - copy->X));
    }
  }
}

// Each tile of the band gets the pending drawing it has not had yet, from the
// last one that covers it whole; none when that drawing would leave it as it is.
void Surface::SettleBand(int ty) const {
  if (!bandPending_[std::size_t(ty)]) return;
  bandPending_[std::size_t(ty)] = 0;
  const auto end = uint32_t(pendingCount_);
  PrefetchBand(ty, end);
  for (int tx = 0; tx < tilesAcross_; ++tx) {
    const std::size_t i = TileIndex(tx, ty);
    if (done_[i] == end) continue;
    const bool keeps = KeepsItsPixels(i);
    if (!keeps || checks) {
      const TRect area = TileArea(tx, ty);
      if (keeps) KeepAside(area);
      for (uint32_t k = std::max(done_[i], from_[i]); k < end; ++k) {
        // A fill with a keyed copy over all of the tile next: both in one pass.
        const Drawing& d = pending_[k];
        if (d.What == Drawing::Filling && k + 1 < end) {
          const Drawing& e = pending_[k + 1];
          if (e.What == Drawing::Copying && e.Source->keyed_ && e.Area.Left <= area.Left && e.Area.Right >= area.Right &&
              e.Area.Top <= area.Top && e.Area.Bottom >= area.Bottom) {
            for (int y = area.Top; y < area.Bottom; ++y)
              FillBehindKeyedRow(RawRow(y) + area.Left, e.Source->RawRow(y - e.Y) + (area.Left - e.X),
                                 area.Right - area.Left, e.Source->key_, d.Value);
            ++k;
            continue;
          }
        }
        Carry(d, area);
      }
      if (keeps) ConfirmKept(area);
      tiles_[i] = after_[i];
    }
    done_[i] = end;
  }
}

void Surface::KeepAside(const TRect& area) const {
  kept_.clear();
  for (int y = area.Top; y < area.Bottom; ++y) kept_.insert(kept_.end(), RawRow(y) + area.Left, RawRow(y) + area.Right);
}

void Surface::ConfirmKept(const TRect& area) const {
  const uint16_t* kept = kept_.data();
  for (int y = area.Top; y < area.Bottom; ++y)
    for (int x = area.Left; x < area.Right; ++x, ++kept)
      if (RawRow(y)[x] != *kept) ShortcutMissed("known to be left as it is by its drawing", x, y, *kept, RawRow(y)[x]);
}

void Surface::SettleAll() const {
  for (int ty = 0; ty < tilesDown_; ++ty) SettleBand(ty);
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
  SettleAll();  // a source holds its pixels before they are taken
  if (!shortcuts) dest.SettleAll();
  Drawing& copy = dest.NextDrawing();
  copy.What = Drawing::Copying;
  copy.Area = {dx, dy, dx + w, dy + h};
  copy.Source = this;
  copy.X = x;
  copy.Y = y;
  if (!shortcuts) {
    dest.Changed();
    dest.Carry(copy, copy.Area);
    return;
  }
  dest.Record(DrawingDigest({keyed_ ? 4 : 3, id_, version_, x, y, key_}), !keyed_);
}

void Surface::DrawBlendedTo(Surface& dest, TRect rect, int alpha) const {
  const TRect full = rect;
  rect.Left = std::max(rect.Left, 0);
  rect.Top = std::max(rect.Top, 0);
  rect.Right = std::min(rect.Right, dest.Width());
  rect.Bottom = std::min(rect.Bottom, dest.Height());
  if (rect.Left >= rect.Right || rect.Top >= rect.Bottom) return;
  SettleAll();
  if (!shortcuts) dest.SettleAll();
  const int64_t fullW = int64_t(full.Right) - full.Left;
  const int64_t fullH = int64_t(full.Bottom) - full.Top;
  Drawing& mix = dest.NextDrawing();
  mix.What = Drawing::Mixing;
  mix.Area = rect;
  mix.Source = this;
  mix.Alpha = alpha;
  // The picture's column and row under each covered column and row: the
  // picture stretched over the whole rectangle, clipped or not.
  StretchMap(rect.Left - full.Left, rect.Right - rect.Left, Width(), fullW, mix.Columns);
  StretchMap(rect.Top - full.Top, rect.Bottom - rect.Top, Height(), fullH, mix.Rows);
  if (!shortcuts) {
    dest.Changed();
    dest.Carry(mix, mix.Area);
    return;
  }
  dest.Record(DrawingDigest({5, id_, version_, full.Left, full.Top, full.Right, full.Bottom, alpha}), false);
}

}  // namespace brastelon
