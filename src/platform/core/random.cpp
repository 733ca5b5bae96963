/*
 * Turns the raw 64-bit draws of one seeded generator into whole numbers and floats; the same seed
 * and calls repeat the results.
 */
#include "platform/core/random.h"

namespace nm {

void Random::setSeed(uint64_t seed) { gen_.seed(seed); }

uint64_t Random::next() { return gen_(); }

int Random::range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  // Widened first, since the difference of two ints can overflow an int.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
  // Rejection keeps every value equally likely.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t r;
  do r = next();
  while (r >= limit);
  return static_cast<int>(min + static_cast<int64_t>(r % span));
}

// The top 24 bits give 0 to 16777215, so both 0 and 1 can come out.
float Random::value() { return static_cast<float>((next() >> 40) * (1.0 / 16777215.0)); }

float Random::range(float min, float max) { return min + (max - min) * value(); }

}  // namespace nm
