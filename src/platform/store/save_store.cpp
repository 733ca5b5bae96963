/*
 * Holds a non-owning pointer to the store components share, and the clamped add for its int keys.
 */
#include "platform/store/save_store.h"

#include <cassert>
#include <algorithm>
#include <limits>

namespace nm {

namespace {
Store* current = nullptr;
}

Store& saveStore() {
  assert(current && "no save store");
  return *current;
}
bool hasSaveStore() { return current != nullptr; }
void setSaveStore(Store* store) { current = store; }

int32_t addSaturating(int32_t a, int64_t b) {
  // Clamping b to ±2^40 keeps the 64-bit sum from overflowing, yet still lands far enough outside
  // int32 to saturate.
  const int64_t sum = static_cast<int64_t>(a) + std::clamp<int64_t>(b, -(int64_t{1} << 40), int64_t{1} << 40);
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}

}  // namespace nm
