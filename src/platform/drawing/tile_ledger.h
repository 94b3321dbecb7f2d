#pragma once
// What a surface's drawing knows of each of its tiles: what the tile holds, what it will hold
// once the pending drawing is done, which of the pending drawings it still needs, and which
// bands of tiles have drawing pending at all.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/types.h"
#include "platform/drawing/tile_content.h"

namespace brastelon {

struct TileLedger {
  TileLedger(int width, int height)
      : Width(width), Height(height), Across((width + kTileWidth - 1) / kTileWidth),
        Down((height + kTileHeight - 1) / kTileHeight), Holds(Count()), After(Count()), From(Count(), 0),
        Done(Count(), 0), BandPending(std::size_t(Down), 0) {}

  std::size_t Count() const { return std::size_t(Across) * std::size_t(Down); }
  std::size_t Index(int tx, int ty) const { return std::size_t(ty) * std::size_t(Across) + std::size_t(tx); }
  TRect Area(int tx, int ty) const {
    return {tx * kTileWidth, ty * kTileHeight, std::min((tx + 1) * kTileWidth, Width),
            std::min((ty + 1) * kTileHeight, Height)};
  }
  // Whether the tile's pending drawing would leave it as it is.
  bool KeepsItsPixels(std::size_t tile) const { return After[tile].Known() && After[tile] == Holds[tile]; }

  int Width, Height;  // the surface's, in pixels
  int Across, Down;   // tiles
  std::vector<TileContent> Holds;  // what each tile holds
  std::vector<TileContent> After;  // what it will hold once the pending drawing is done
  std::vector<uint32_t> From;      // the first pending drawing it needs (one covering it whole)
  std::vector<uint32_t> Done;      // the pending drawings carried out on it
  std::vector<uint8_t> BandPending;
};

}  // namespace brastelon
