#pragma once
#include <cstdint>
#include <vector>

#include "platform/drawing/surface.h"
#include "platform/base/types.h"

namespace brastelon {

// The picture last shown on the screen, kept to find what a new picture
// changes: the picture is compared with it in tiles, and the changed tiles
// come back as a few rectangles, to the column, so only they need to reach the screen. A
// tile that the drawing knows to hold what the shown tile held is not compared.
class ShownPicture {
 public:
  static constexpr int kTileWidth = brastelon::kTileWidth;
  static constexpr int kTileHeight = brastelon::kTileHeight;
  // Rectangles of two bands whose edges lie this close are joined into one.
  static constexpr int kJoinSlack = 8;

  // Nothing counts as shown: the next Show gives the whole picture.
  void ShowWholeNext() { wholeNext_ = true; }

  // Compares the picture with the last shown one and keeps it as the shown
  // one. The result: the rectangles that changed (right and bottom
  // exclusive), none when nothing did; the whole picture when it was
  // asked for whole (ShowWholeNext) or its size changed.
  const std::vector<TRect>& Show(const Surface& picture);
  // The same for 5-6-5 pixels, `pitch` pixels from row to row, every tile compared.
  const std::vector<TRect>& Show(const uint16_t* pixels, int width, int height, int pitch);

  // Keeps the shown picture in these pixels (`pitch` pixels from row to row)
  // rather than in a copy of its own: the window's framebuffer where it shows
  // the picture as it is, 1:1 in 5-6-5, so Show puts the changes on the
  // screen's pixels itself. Null for a copy of its own. A new place shows the whole picture next.
  void KeepIn(uint16_t* pixels, int pitch);

  // Whether the last Show gave the whole picture.
  bool Whole() const { return whole_; }

 private:
  template <typename Rows, typename Tiles>
  const std::vector<TRect>& ShowFrom(int width, int height, const Rows& rowAt, const Tiles& tileAt);
  // The steps: all of a new picture kept and given; else, band by band, the
  // tiles to compare (how many), the columns of each that changed and the
  // band's first and last changed rows, and the band's rectangles, joined to
  // the band above's where they continue them.
  template <typename Rows, typename Tiles>
  void ShowWhole(int width, int height, const Rows& rowAt, const Tiles& tileAt);
  template <typename Tiles>
  int MarkTilesToCompare(int ty, const Tiles& tileAt);
  template <typename Rows>
  void FindChangedColumns(int top, int bottom, int compared, const Rows& rowAt, int& first, int& last);
  template <typename Rows>
  void BandRectangles(int top, int bottom, int first, int last, const Rows& rowAt);

  // The check of the shortcuts: the band's tiles left uncompared hold what was shown.
  template <typename Rows>
  void ConfirmUncompared(int top, int bottom, int width, const Rows& rowAt);

  int TilesAcross() const { return (width_ + kTileWidth - 1) / kTileWidth; }
  TileContent& ShownTile(int tx, int ty) {
    return shownTiles_[std::size_t(ty) * std::size_t(TilesAcross()) + std::size_t(tx)];
  }
  uint16_t* ShownRow(int y) {
    return store_ ? store_ + std::ptrdiff_t(y) * storePitch_ : shown_.data() + std::size_t(y) * std::size_t(width_);
  }

  std::vector<uint16_t> shown_;
  uint16_t* store_ = nullptr;  // elsewhere, when not null
  int storePitch_ = 0;
  std::vector<TileContent> shownTiles_;  // what the drawing knew of each shown tile
  int width_ = 0, height_ = 0;
  bool wholeNext_ = true;
  bool whole_ = false;
  std::vector<uint8_t> check_;      // one band's tiles: those to compare
  std::vector<uint32_t> columns_;   // and the columns found changed in each
  std::vector<TRect> open_, band_;
  std::vector<TRect> changes_;
};

}  // namespace brastelon
