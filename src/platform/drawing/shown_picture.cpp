/*
 * Finds what a new picture changes against the one last shown, and brings the kept pixels up to
 * date in the same pass. Both forms of Show pass row and tile readers to ShowFrom, which either
 * takes the picture whole or works down it in bands one tile high: choose the tiles to compare,
 * collect their changed columns, then copy and report the changed runs. The per-band lists are
 * members shared by these steps, so the steps depend on their order. The returned list is reused
 * by the next Show.
 */
#include "platform/drawing/shown_picture.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/drawing/pixel_rows.h"

namespace brastelon {

// The same place again returns early, so calling this before each Show costs no whole picture.
// Changing place leaves nothing valid to compare with, hence the whole picture next, which also
// gives a copy of its own its size again.
void ShownPicture::KeepIn(uint16_t* pixels, int pitch) {
  if (pixels == store_ && pitch == storePitch_) return;
  store_ = pixels;
  storePitch_ = pitch;
  if (store_) std::vector<uint16_t>().swap(shown_);
  wholeNext_ = true;
}

const std::vector<TRect>& ShownPicture::Show(const Surface& picture) {
  return ShowFrom(
      picture.Width(), picture.Height(), [&](int y) { return picture.Row(y); },
      [&](int tx, int ty) { return picture.Tile(tx, ty); });
}

const std::vector<TRect>& ShownPicture::Show(const uint16_t* pixels, int width, int height, int pitch) {
  return ShowFrom(
      width, height, [&](int y) { return pixels + std::ptrdiff_t(y) * pitch; }, [](int, int) { return TileContent{}; });
}

// Relies on the check_ marks MarkTilesToCompare has just made for this band.
template <typename Rows>
void ShownPicture::ConfirmUncompared(int top, int bottom, int width, const Rows& rowAt) {
  for (int tx = 0; tx * kTileWidth < width; ++tx) {
    if (check_[std::size_t(tx)]) continue;
    const int left = tx * kTileWidth, right = std::min(left + kTileWidth, width);
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        if (rowAt(y)[x] != ShownRow(y)[x]) ShortcutMissed("known to hold what was shown", x, y, ShownRow(y)[x], rowAt(y)[x]);
  }
}

template <typename Rows, typename Tiles>
const std::vector<TRect>& ShownPicture::ShowFrom(int width, int height, const Rows& rowAt, const Tiles& tileAt) {
  changes_.clear();
  if (wholeNext_ || width != width_ || height != height_) {
    ShowWhole(width, height, rowAt, tileAt);
    return changes_;
  }
  whole_ = false;
  const int tiles = TilesAcross(), bands = (height + kTileHeight - 1) / kTileHeight;
  check_.assign(std::size_t(tiles), 0);
  columns_.assign(std::size_t(tiles), 0);
  open_.clear();  // the band above's rectangles, which this band may lengthen
  for (int ty = 0; ty < bands; ++ty) {
    const int top = ty * kTileHeight, bottom = std::min(top + kTileHeight, height);
    // Tiles known to hold what was shown are left out (known once their rows are
    // ready: reading a row first puts a pending fill into the band).
    rowAt(top);
    const int compared = MarkTilesToCompare(ty, tileAt);
    if (ShortcutChecks()) ConfirmUncompared(top, bottom, width, rowAt);
    int first = -1, last = -1;  // the band's changed rows
    if (compared > 0) FindChangedColumns(top, bottom, compared, rowAt, first, last);
    band_.clear();
    if (first >= 0) BandRectangles(top, bottom, first, last, rowAt);
    for (const TRect& a : open_)
      if (a.Bottom >= 0) changes_.push_back(a);
    // After an unchanged band this leaves open_ empty, so rectangles join only across adjoining
    // bands.
    open_.swap(band_);
  }
  changes_.insert(changes_.end(), open_.begin(), open_.end());
  return changes_;
}

template <typename Rows, typename Tiles>
void ShownPicture::ShowWhole(int width, int height, const Rows& rowAt, const Tiles& tileAt) {
  // Set first, since TilesAcross, ShownRow and ShownTile all count with the width.
  width_ = width;
  height_ = height;
  const int tiles = TilesAcross(), bands = (height + kTileHeight - 1) / kTileHeight;
  if (!store_) shown_.resize(std::size_t(width) * std::size_t(height));
  shownTiles_.resize(std::size_t(tiles) * std::size_t(bands));
  for (int y = 0; y < height; ++y) std::memcpy(ShownRow(y), rowAt(y), std::size_t(width) * sizeof(uint16_t));
  // Tiles are asked only after every row has been read, as reading may carry out pending drawing.
  for (int ty = 0; ty < bands; ++ty)
    for (int tx = 0; tx < tiles; ++tx) ShownTile(tx, ty) = tileAt(tx, ty);
  wholeNext_ = false;
  whole_ = true;
  if (width > 0 && height > 0) changes_.push_back({0, 0, width, height});
}

template <typename Tiles>
int ShownPicture::MarkTilesToCompare(int ty, const Tiles& tileAt) {
  int compared = 0;
  for (int tx = 0; tx < TilesAcross(); ++tx) {
    const TileContent now = tileAt(tx, ty);
    TileContent& was = ShownTile(tx, ty);
    check_[std::size_t(tx)] = !(now.Known() && now == was);
    compared += check_[std::size_t(tx)];
    // Stored for compared tiles too: by the end of Show the kept pixels equal the new picture, so
    // its tile contents describe them.
    was = now;
  }
  return compared;
}

template <typename Rows>
void ShownPicture::FindChangedColumns(int top, int bottom, int compared, const Rows& rowAt, int& first, int& last) {
  const int tiles = TilesAcross();
  const std::size_t rowBytes = std::size_t(width_) * sizeof(uint16_t);
  for (int y = top; y < bottom; ++y) {
    const uint16_t* row = rowAt(y);
    const uint16_t* was = ShownRow(y);
    if (compared == tiles && std::memcmp(row, was, rowBytes) == 0) continue;
    uint32_t differs = 0;
    for (int tx = 0; tx < tiles; ++tx) {
      if (!check_[std::size_t(tx)]) continue;
      const int x = tx * kTileWidth;
      // The last tile may be narrower, so its mask has no bits beyond the picture's width.
      const uint32_t mask = DifferenceMask(row + x, was + x, std::min(kTileWidth, width_ - x));
      columns_[std::size_t(tx)] |= mask;
      differs |= mask;
    }
    if (differs) {
      if (first < 0) first = y;
      last = y;
    }
  }
}

template <typename Rows>
void ShownPicture::BandRectangles(int top, int bottom, int first, int last, const Rows& rowAt) {
  const int tiles = TilesAcross();
  for (int t = 0; t < tiles;) {
    if (!columns_[std::size_t(t)]) {
      ++t;
      continue;
    }
    int end = t;
    while (end < tiles && columns_[std::size_t(end)]) ++end;
    const int left = t * kTileWidth, right = std::min(end * kTileWidth, width_);
    // The run's changed columns exactly: from the first that differs in its first tile to
    // the last that differs in its last one.
    const int from = left + std::countr_zero(columns_[std::size_t(t)]);
    // One past the last changed column: with tiles 32 wide, a run ending in tile 2 whose highest
    // set bit is 5 gives 64 + 32 - 26 = 70.
    const int to = (end - 1) * kTileWidth + 32 - std::countl_zero(columns_[std::size_t(end - 1)]);
    // ShowFrom clears these masks only once per picture, so each run resets its own for the next
    // band.
    for (int tx = t; tx < end; ++tx) columns_[std::size_t(tx)] = 0;
    for (int y = top; y < bottom; ++y)
      std::memcpy(ShownRow(y) + left, rowAt(y) + left, std::size_t(right - left) * sizeof(uint16_t));
    // The rows are the whole band's, so a run may include rows where only another run changed.
    TRect r{from, first, to, last + 1};
    // A rectangle of the band above over nearly the same columns, ending where this one
    // begins, grows down to take it in.
    for (TRect& a : open_)
      if (std::abs(a.Left - r.Left) <= kJoinSlack && std::abs(a.Right - r.Right) <= kJoinSlack && a.Bottom == r.Top) {
        // Columns 10 to 50 above and 14 to 56 here differ by 4 and 6, within the slack, and become
        // 10 to 56. Keeping the upper top lets a rectangle grow through many bands.
        r = {std::min(a.Left, r.Left), a.Top, std::max(a.Right, r.Right), r.Bottom};
        // No top is negative, so no later run can join it again, and ShowFrom leaves it out.
        a.Bottom = -1;  // taken over
        break;
      }
    band_.push_back(r);
    t = end;
  }
}

}  // namespace brastelon
