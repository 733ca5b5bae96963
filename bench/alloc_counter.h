#pragma once
// Counts heap allocations in a benchmark program at the C library's level: malloc, calloc,
// realloc, aligned_alloc, posix_memalign and memalign are replaced by counting versions, so
// operator new (plain and aligned), Bullet's allocator and the GL driver are all counted.
#include <cstdint>

namespace nm::bench {
// Every thread.
uint64_t allocationCount();
// Only the thread that started the program (the game's main thread).
uint64_t mainThreadAllocationCount();
}  // namespace nm::bench
