#include "app/Random.h"

#include <chrono>

namespace brastelon {

// Through Seed, so that whoever keeps a match's seedings (a recording) sees this one too.
void TRandom::Randomize() { Seed(static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count())); }

int TRandom::Random(int n) {
  if (n <= 0) return 0;
  return std::uniform_int_distribution<int>(0, n - 1)(engine_);
}

}  // namespace brastelon
