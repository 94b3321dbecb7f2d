#pragma once
// How the game makes its real values integers.
#include <cmath>
#include <cstdint>

namespace brastelon {

// A real value made an integer: the nearest one, halves to even, on
// extended precision. Halves such as W/2 are formed as reals first.
inline int64_t RoundToInt(long double value) { return static_cast<int64_t>(std::nearbyintl(value)); }

}  // namespace brastelon
