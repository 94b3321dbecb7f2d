/*
 * Folds drawing parameters into 64-bit digests, so that tiles can be compared by the drawing that
 * made them instead of pixel by pixel.
 */
#include "platform/drawing/tile_content.h"

namespace brastelon {

namespace {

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
  // The digest so far goes into each step, so the order of the parameters counts as well as their
  // values.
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

TileContent TileContent::DrawnOn(uint64_t drawing) const {
  // Drawing over unknown pixels leaves them unknown, whatever the drawing.
  if (!Known()) return {};
  return KnownAs(Mix(Digest ^ Mix(drawing)));
}

}  // namespace brastelon
