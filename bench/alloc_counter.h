#pragma once
// Counts heap allocations in a benchmark program (it replaces the global operator new).
#include <cstdint>

namespace nm::bench {
uint64_t allocationCount();
}
