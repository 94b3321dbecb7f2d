#pragma once
// The inner loops of the drawing, one row at a time, written so the compiler
// can work several pixels at once (this file is built with full optimisation).
#include <cstdint>

namespace brastelon {

// n pixels of the value, with plain stores: the rows are drawn on next, so they
// should stay in the cache (SDL's fill streams past it).
void FillRow(uint16_t* dst, int n, uint16_t value);

// Bit i set where a[i] != b[i], for n of at most 32 pixels.
uint32_t DifferenceMask(const uint16_t* a, const uint16_t* b, int n);

// dst = src, and the fill value where src holds the key.
void FillBehindKeyedRow(uint16_t* dst, const uint16_t* src, int n, uint16_t key, uint16_t fill);

// dst = src except where src holds the key.
void CopyKeyedRow(uint16_t* dst, const uint16_t* src, int n, uint16_t key);

// Each dst pixel mixed with the src pixel beneath it, alpha 0 to 255, on 8-bit
// channels whose low bits are zero: red and green (s*a + d*(255-a))/256, blue
// d + (s-d)*a/256, both rounded down.
void BlendRow(uint16_t* dst, const uint16_t* src, int n, int alpha);

}  // namespace brastelon
