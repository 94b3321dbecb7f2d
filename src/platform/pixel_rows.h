#pragma once
// The inner loops of the drawing, one row at a time, written so the compiler
// can work several pixels at once (this file is built with full optimisation).
#include <cstdint>

namespace brastelon {

// n pixels of the value, with plain stores: the rows are drawn on next, so they
// should stay in the cache (SDL's fill streams past it).
void FillRow(uint16_t* dst, int n, uint16_t value);

// Marks in `changed` (one flag a tile) each tile of `tile` pixels in which the
// two rows of n pixels differ, leaving the other flags as they are; whether
// any did.
bool MarkChangedTiles(const uint16_t* row, const uint16_t* was, int n, int tile, uint8_t* changed);

// dst = src except where src holds the key.
void CopyKeyedRow(uint16_t* dst, const uint16_t* src, int n, uint16_t key);

// Each dst pixel mixed with the src pixel beneath it, alpha 0 to 255, on 8-bit
// channels whose low bits are zero: red and green (s*a + d*(255-a))/256, blue
// d + (s-d)*a/256, both rounded down.
void BlendRow(uint16_t* dst, const uint16_t* src, int n, int alpha);

}  // namespace brastelon
