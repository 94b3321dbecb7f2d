#include "platform/drawing/pixel_rows.h"

// On x86-64 each loop is also built for AVX2, taken where the processor has it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_ADDRESS__)
#define PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define PIXEL_LOOP
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brastelon {

PIXEL_LOOP void FillRow(uint16_t* __restrict dst, int n, uint16_t value) {
  for (int i = 0; i < n; ++i) dst[i] = value;
}

uint32_t DifferenceMask(const uint16_t* a, const uint16_t* b, int n) {
#if defined(__SSE2__)
  if (n == 32) {  // a whole tile's row: four compares of eight pixels
    uint32_t same = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 8 * k));
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 8 * k));
      const __m128i eq = _mm_cmpeq_epi16(x, y);
      same |= uint32_t(_mm_movemask_epi8(_mm_packs_epi16(eq, eq)) & 0xFF) << (8 * k);
    }
    return ~same;
  }
#endif
  uint32_t mask = 0;
  for (int i = 0; i < n; ++i) mask |= uint32_t(a[i] != b[i]) << i;
  return mask;
}

PIXEL_LOOP void FillBehindKeyedRow(uint16_t* __restrict dst, const uint16_t* __restrict src, int n, uint16_t key,
                                   uint16_t fill) {
  for (int i = 0; i < n; ++i) {
    const uint16_t s = src[i];
    dst[i] = s == key ? fill : s;
  }
}

PIXEL_LOOP void CopyKeyedRow(uint16_t* __restrict dst, const uint16_t* __restrict src, int n, uint16_t key) {
  for (int i = 0; i < n; ++i) {
    const uint16_t s = src[i];
    dst[i] = s == key ? dst[i] : s;
  }
}

PIXEL_LOOP void BlendRow(uint16_t* __restrict dst, const uint16_t* __restrict src, int n, int alpha) {
  // Every product and sum below fits 16 bits, so the loop works on 16-bit lanes.
  const auto a = uint16_t(alpha), rest = uint16_t(255 - alpha);
  for (int i = 0; i < n; ++i) {
    const uint16_t s = src[i], d = dst[i];
    const auto sr = uint16_t((s >> 11) << 3), sg = uint16_t(((s >> 5) & 63) << 2), sb = uint16_t((s & 31) << 3);
    const auto dr = uint16_t((d >> 11) << 3), dg = uint16_t(((d >> 5) & 63) << 2), db = uint16_t((d & 31) << 3);
    const auto r = uint16_t(uint16_t(sr * a + dr * rest) >> 8);
    const auto g = uint16_t(uint16_t(sg * a + dg * rest) >> 8);
    // Blue takes the other form of the mix, d + (s - d) * a / 256 rounded down;
    // it can come out one higher. Rounding down a negative step is rounding its size up.
    const auto up = uint16_t(uint16_t((sb - db) * a) >> 8);
    const auto down = uint16_t(uint16_t((db - sb) * a + 255) >> 8);
    const auto b = uint16_t(sb >= db ? db + up : db - down);
    dst[i] = uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
  }
}

}  // namespace brastelon
