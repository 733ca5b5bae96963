#pragma once
// Bullet's memory: blocks of up to 4 KB come from free lists over 64 KB slabs and go back to
// them, so that a steady step (contact tests, pair algorithms, manifold arrays) reuses memory
// instead of asking the C library every time. Larger blocks go to malloc. Slabs are kept for the
// life of the process: the pool grows to the most Bullet held at once and no further.
#include <cstddef>

namespace nm::bulletpool {

// Routes Bullet's allocations through the pool; once, before the first Bullet object (blocks
// Bullet took before go back to free, which is also where it took them). Sanitizer builds leave
// Bullet on malloc, so that the address checker still sees its memory.
void install();

// The pool itself (what Bullet calls once installed).
void* allocate(size_t bytes);
void release(void* block);
// Slabs taken so far.
size_t slabCount();

}  // namespace nm::bulletpool
