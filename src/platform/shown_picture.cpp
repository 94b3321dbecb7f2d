/*
 * Compares each picture with a kept copy of the last one and gives the rectangles that changed.
 * Take works down in bands of tiles, joins neighbouring changed tiles into runs, and lets a run
 * continue the rectangle above it. open_ holds rectangles that may still grow, changes_ the
 * finished ones. The result refers to a member that the next Take overwrites.
 */
#include "platform/shown_picture.h"

#include <algorithm>
#include <cstring>

#include "platform/pixel_rows.h"

namespace brastelon {

const std::vector<TRect>& ShownPicture::Take(const uint16_t* pixels, int width, int height, int pitch) {
  changes_.clear();
  const std::size_t rowBytes = std::size_t(width) * sizeof(uint16_t);
  // With no copy of this size to compare against, the whole picture is taken and reported as one
  // rectangle.
  if (forgotten_ || width != width_ || height != height_) {
    width_ = width;
    height_ = height;
    shown_.resize(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
      std::memcpy(shown_.data() + std::size_t(y) * std::size_t(width), pixels + std::ptrdiff_t(y) * pitch, rowBytes);
    forgotten_ = false;
    whole_ = true;
    if (width > 0 && height > 0) changes_.push_back({0, 0, width, height});
    return changes_;
  }
  whole_ = false;
  // Rounded up, so a narrower last tile counts: at 32 pixels a tile, a width of 100 gives 4.
  const int tiles = (width + kTileWidth - 1) / kTileWidth;
  changedTiles_.assign(std::size_t(tiles), 0);
  open_.clear();  // the band above's rectangles, which this band may lengthen
  for (int top = 0; top < height; top += kTileHeight) {
    const int bottom = std::min(top + kTileHeight, height);
    int first = -1, last = -1;  // the band's changed rows
    for (int y = top; y < bottom; ++y) {
      // The pitch counts pixels, not bytes, as it is added to a uint16_t pointer.
      const uint16_t* row = pixels + std::ptrdiff_t(y) * pitch;
      uint16_t* was = shown_.data() + std::size_t(y) * std::size_t(width);
      if (std::memcmp(row, was, rowBytes) == 0) continue;
      MarkChangedTiles(row, was, width, kTileWidth, changedTiles_.data());
      // The copy is renewed only after the tiles are marked, which needs the old row.
      std::memcpy(was, row, rowBytes);
      if (first < 0) first = y;
      last = y;
    }
    band_.clear();
    for (int t = 0; first >= 0 && t < tiles;) {
      if (!changedTiles_[std::size_t(t)]) {
        ++t;
        continue;
      }
      // Flags are cleared as the run is read, leaving them all zero for the next band.
      int end = t;
      while (end < tiles && changedTiles_[std::size_t(end)]) changedTiles_[std::size_t(end++)] = 0;
      TRect r{t * kTileWidth, first, std::min(end * kTileWidth, width), last + 1};
      // The same columns' rectangle of the band above, ending where this one begins, grows down instead.
      for (TRect& a : open_)
        if (a.Left == r.Left && a.Right == r.Right && a.Bottom == r.Top) {
          r.Top = a.Top;
          a.Bottom = -1;  // taken over
          break;
        }
      band_.push_back(r);
      t = end;
    }
    // Rectangles not taken over can grow no further, so they are finished.
    for (const TRect& a : open_)
      if (a.Bottom >= 0) changes_.push_back(a);
    open_.swap(band_);
  }
  changes_.insert(changes_.end(), open_.begin(), open_.end());
  return changes_;
}

}  // namespace brastelon
