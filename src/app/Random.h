#pragma once
#include <cstdint>
#include <random>

namespace brastelon {

// The game's one random generator: uniform integers, seeded from the clock.
class TRandom {
 public:
  virtual ~TRandom() = default;
  // Seeds the generator from the clock.
  virtual void Randomize();
  virtual void Seed(uint64_t seed) { engine_.seed(seed); }
  // A uniform integer in 0 to n - 1.
  virtual int Random(int n);

 private:
  std::mt19937_64 engine_{0};
};

}  // namespace brastelon
