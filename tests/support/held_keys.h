#pragma once
// A player's hands in a scripted match: the controls held, a new few of them
// every tenth frame or so.
#include <cstdint>
#include <random>

namespace brastelon::testing {

struct HeldKeys {
  std::mt19937 rng;
  uint8_t held = 0;
  uint8_t Next() {
    if (rng() % 10 == 0) held = uint8_t(rng() % 32);
    return held;
  }
};

}  // namespace brastelon::testing
