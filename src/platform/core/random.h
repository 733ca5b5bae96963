#pragma once
// The game's one random source. Seeded from the command line so that a headless run repeats;
// the draws are our own arithmetic on a fixed generator, so they are the same on every platform.
#include <cstdint>
#include <random>

namespace nm {

class Random {
 public:
  explicit Random(uint64_t seed = 0x6e6561726d697373ull) { setSeed(seed); }
  void setSeed(uint64_t seed);
  // A uniform whole number in [min, maxExclusive); min when the range is empty.
  int range(int min, int maxExclusive);
  // A uniform float in [min, max].
  float range(float min, float max);
  // A uniform float in [0, 1].
  float value();

 private:
  uint64_t next();
  std::mt19937_64 gen_;
};

}  // namespace nm
