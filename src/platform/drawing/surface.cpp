#include "platform/drawing/surface.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/drawing/pixel_rows.h"
#include "platform/base/errors.h"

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

}  // namespace

bool DrawingShortcuts() { return shortcuts; }
void SetDrawingShortcuts(bool on) { shortcuts = on; }
bool ShortcutChecks() { return checks; }
void SetShortcutChecks(bool on) { checks = on; }

void ShortcutMissed(const char* assumed, int x, int y, uint16_t shows, uint16_t belongs) {
  std::fprintf(stderr, "Brastelon: shortcut check: the tile of pixel %d,%d was %s, yet it would show %04X there, not %04X\n",
               x, y, assumed, unsigned(shows), unsigned(belongs));
  std::abort();
}

Surface::Surface(int width, int height)
    : pixels_(width, height), id_(++surfacesMade), ledger_(pixels_.Width(), pixels_.Height()) {}

Surface::Surface(const Picture& picture) : Surface(picture.Width, picture.Height) {
  for (int y = 0; y < picture.Height; ++y) {
    uint16_t* row = Row(y);
    const uint8_t* src = picture.Rgb.data() + std::size_t(y) * std::size_t(picture.Width) * 3;
    for (int x = 0; x < picture.Width; ++x, src += 3) row[x] = To565(src[0], src[1], src[2]);
  }
}

Surface::~Surface() = default;

int Surface::Width() const { return pixels_.Width(); }
int Surface::Height() const { return pixels_.Height(); }
int Surface::PitchBytes() const { return pixels_.PitchBytes(); }

uint16_t* Surface::RawRow(int y) const { return pixels_.Row(y); }

uint16_t* Surface::Row(int y) {
  const int ty = y / kTileHeight;
  DrawPendingInBand(ty);
  // Written by hand from here: what the band's tiles hold is no longer known.
  for (int tx = 0; tx < ledger_.Across; ++tx) ledger_.Holds[ledger_.Index(tx, ty)] = ledger_.After[ledger_.Index(tx, ty)] = TileContent{};
  Changed();
  return RawRow(y);
}
const uint16_t* Surface::Row(int y) const {
  DrawPendingInBand(y / kTileHeight);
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
    DrawPendingInBand(ty);
    for (int tx = left / kTileWidth; tx <= (right - 1) / kTileWidth; ++tx) {
      const std::size_t i = ledger_.Index(tx, ty);
      ledger_.Holds[i] = ledger_.After[i] = shortcuts ? ledger_.Holds[i].DrawnOn(digest) : TileContent{};
    }
  }
}

void Surface::Fill(uint16_t raw) {
  Changed();
  // Whatever was pending is covered; the list starts again with the fill.
  drawings_.Clear();
  std::fill(ledger_.Done.begin(), ledger_.Done.end(), 0);
  std::fill(ledger_.From.begin(), ledger_.From.end(), 0);
  if (!shortcuts) {
    for (int y = 0; y < Height(); ++y) FillRow(RawRow(y), Width(), raw);
    std::fill(ledger_.Holds.begin(), ledger_.Holds.end(), TileContent{});
    std::fill(ledger_.After.begin(), ledger_.After.end(), TileContent{});
    std::fill(ledger_.BandPending.begin(), ledger_.BandPending.end(), 0);
    return;
  }
  PendingDrawing& fill = drawings_.Next();
  fill.What = PendingDrawing::Filling;
  fill.Area = {0, 0, Width(), Height()};
  fill.Value = raw;
  drawings_.Add();
  std::fill(ledger_.After.begin(), ledger_.After.end(), TileContent::Filled(raw));
  std::fill(ledger_.BandPending.begin(), ledger_.BandPending.end(), 1);
}

void Surface::Record(uint64_t digest, bool opaque) {
  Changed();
  const PendingDrawing& drawing = drawings_.Recording();
  const TRect a = drawing.Area;
  const auto index = drawings_.Count();
  const TileContent copied =
      drawing.Source ? TileContent::Copied(drawing.Source->id_, drawing.Source->version_, drawing.X, drawing.Y)
                     : TileContent{};
  for (int ty = a.Top / kTileHeight; ty <= (a.Bottom - 1) / kTileHeight; ++ty) {
    ledger_.BandPending[std::size_t(ty)] = 1;
    for (int tx = a.Left / kTileWidth; tx <= (a.Right - 1) / kTileWidth; ++tx) {
      const TRect t = ledger_.Area(tx, ty);
      const std::size_t i = ledger_.Index(tx, ty);
      if (opaque && a.Left <= t.Left && a.Right >= t.Right && a.Top <= t.Top && a.Bottom >= t.Bottom) {
        ledger_.After[i] = copied;  // nothing drawn before matters to this tile
        ledger_.From[i] = index;
      } else {
        ledger_.After[i] = ledger_.After[i].DrawnOn(digest);
      }
    }
  }
  drawings_.Add();
}

void Surface::DrawWithin(const PendingDrawing& d, const TRect& within) const {
  const int left = std::max(d.Area.Left, within.Left), right = std::min(d.Area.Right, within.Right);
  const int top = std::max(d.Area.Top, within.Top), bottom = std::min(d.Area.Bottom, within.Bottom);
  if (left >= right || top >= bottom) return;
  const int n = right - left;
  switch (d.What) {
    case PendingDrawing::Filling:
      for (int y = top; y < bottom; ++y) FillRow(RawRow(y) + left, n, d.Value);
      break;
    case PendingDrawing::Copying:
      for (int y = top; y < bottom; ++y) {
        const uint16_t* from = d.Source->RawRow(y - d.Y) + (left - d.X);
        if (d.Source->keyed_)
          CopyKeyedRow(RawRow(y) + left, from, n, d.Source->key_);
        else
          std::memcpy(RawRow(y) + left, from, std::size_t(n) * sizeof(uint16_t));
      }
      break;
    case PendingDrawing::Mixing: {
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
  for (int tx = 0; tx < ledger_.Across; ++tx) {
    const std::size_t i = ledger_.Index(tx, ty);
    if (ledger_.Done[i] == end || ledger_.KeepsItsPixels(i)) continue;
    const TRect area = ledger_.Area(tx, ty);
    const PendingDrawing* copy = nullptr;  // the first copy it gets, whose rows it reads
    for (uint32_t k = std::max(ledger_.Done[i], ledger_.From[i]); k < end && !copy; ++k)
      if (drawings_[k].What == PendingDrawing::Copying) copy = &drawings_[k];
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
void Surface::DrawPendingInBand(int ty) const {
  if (!ledger_.BandPending[std::size_t(ty)]) return;
  ledger_.BandPending[std::size_t(ty)] = 0;
  const auto end = drawings_.Count();
  PrefetchBand(ty, end);
  for (int tx = 0; tx < ledger_.Across; ++tx) {
    const std::size_t i = ledger_.Index(tx, ty);
    if (ledger_.Done[i] == end) continue;
    const bool keeps = ledger_.KeepsItsPixels(i);
    if (!keeps || checks) {
      const TRect area = ledger_.Area(tx, ty);
      if (keeps) KeepAside(area);
      for (uint32_t k = std::max(ledger_.Done[i], ledger_.From[i]); k < end; ++k) {
        // A fill with a keyed copy over all of the tile next: both in one pass.
        const PendingDrawing& d = drawings_[k];
        if (d.What == PendingDrawing::Filling && k + 1 < end) {
          const PendingDrawing& e = drawings_[k + 1];
          if (e.What == PendingDrawing::Copying && e.Source->keyed_ && e.Area.Left <= area.Left && e.Area.Right >= area.Right &&
              e.Area.Top <= area.Top && e.Area.Bottom >= area.Bottom) {
            for (int y = area.Top; y < area.Bottom; ++y)
              FillBehindKeyedRow(RawRow(y) + area.Left, e.Source->RawRow(y - e.Y) + (area.Left - e.X),
                                 area.Right - area.Left, e.Source->key_, d.Value);
            ++k;
            continue;
          }
        }
        DrawWithin(d, area);
      }
      if (keeps) ConfirmKept(area);
      ledger_.Holds[i] = ledger_.After[i];
    }
    ledger_.Done[i] = end;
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

void Surface::DrawAllPending() const {
  for (int ty = 0; ty < ledger_.Down; ++ty) DrawPendingInBand(ty);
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
  DrawAllPending();  // a source holds its pixels before they are taken
  if (!shortcuts) dest.DrawAllPending();
  PendingDrawing& copy = dest.drawings_.Next();
  copy.What = PendingDrawing::Copying;
  copy.Area = {dx, dy, dx + w, dy + h};
  copy.Source = this;
  copy.X = x;
  copy.Y = y;
  if (!shortcuts) {
    dest.Changed();
    dest.DrawWithin(copy, copy.Area);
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
  DrawAllPending();
  if (!shortcuts) dest.DrawAllPending();
  const int64_t fullW = int64_t(full.Right) - full.Left;
  const int64_t fullH = int64_t(full.Bottom) - full.Top;
  PendingDrawing& mix = dest.drawings_.Next();
  mix.What = PendingDrawing::Mixing;
  mix.Area = rect;
  mix.Source = this;
  mix.Alpha = alpha;
  // The picture's column and row under each covered column and row: the
  // picture stretched over the whole rectangle, clipped or not.
  StretchMap(rect.Left - full.Left, rect.Right - rect.Left, Width(), fullW, mix.Columns);
  StretchMap(rect.Top - full.Top, rect.Bottom - rect.Top, Height(), fullH, mix.Rows);
  if (!shortcuts) {
    dest.Changed();
    dest.DrawWithin(mix, mix.Area);
    return;
  }
  dest.Record(DrawingDigest({5, id_, version_, full.Left, full.Top, full.Right, full.Bottom, alpha}), false);
}

}  // namespace brastelon
