#pragma once
// The save store that components use: one per run, set by the app (or a test) at start-up.
#include "platform/store/store.h"

namespace nm {

// The current store. Components call it in their steps; asserts that one is set.
Store& saveStore();
bool hasSaveStore();
void setSaveStore(Store* store);

// Adds to an int key without wrapping: the sum saturates at the 32-bit limits.
int32_t addSaturating(int32_t a, int64_t b);

}  // namespace nm
