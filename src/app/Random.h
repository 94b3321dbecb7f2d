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

// The generator of a match held as a value: its state is told by its seed and the draws made
// since, so two of them agree exactly when both tell the same.
class SeededRandom : public TRandom {
 public:
  void Seed(uint64_t seed) override {
    seed_ = seed;
    draws_ = 0;
    TRandom::Seed(seed);
  }
  int Random(int n) override {
    ++draws_;
    return TRandom::Random(n);
  }
  uint64_t SeedValue() const { return seed_; }
  uint64_t Draws() const { return draws_; }
  bool operator==(const SeededRandom& o) const { return seed_ == o.seed_ && draws_ == o.draws_; }

 private:
  uint64_t seed_ = 0;
  uint64_t draws_ = 0;
};

}  // namespace brastelon
