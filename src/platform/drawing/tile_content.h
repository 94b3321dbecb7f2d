#pragma once
// What a surface's tiles hold, as digests of the drawing that made them.
#include <cstdint>
#include <initializer_list>

namespace brastelon {

// A surface is kept in tiles of this size (the last column and row of tiles
// may be smaller), each with what it is known to hold.
constexpr int kTileWidth = 32;
constexpr int kTileHeight = 16;

// What a tile holds as far as the drawing knows: a digest of all the drawing
// that made it since a fill or an opaque copy covered it whole; 0 when unknown.
// Two tiles with the same known content hold the same pixels.
struct TileContent {
  uint64_t Digest = 0;
  bool Known() const { return Digest != 0; }
  bool operator==(const TileContent&) const = default;
  static TileContent Filled(uint16_t value);
  // Another surface's pixels, as they were then, drawn opaque with its top-left corner at (x, y).
  static TileContent Copied(uint32_t source, uint32_t version, int32_t x, int32_t y);
  // The content after a drawing, told by its own digest, over this one.
  TileContent DrawnOn(uint64_t drawing) const;
};

// A digest of a drawing's parameters (64 bits, mixed so that different ones differ).
uint64_t DrawingDigest(std::initializer_list<int64_t> parameters);

}  // namespace brastelon
