/*
 * Replaces the C allocation functions with versions that bump relaxed atomic counters and then
 * forward to glibc, so the blocks stay glibc's own and its free still releases them. The totals
 * never reset, so a caller subtracts two readings.
 */
#include "alloc_counter.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

// glibc's own entry points, under the names it exports for exactly this use.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {

std::atomic<uint64_t> all{0};
std::atomic<uint64_t> onMain{0};
pthread_t mainThread;
// False until the constructor below has run; earlier allocations count in the total only, as
// mainThread is not yet set.
bool mainKnown = false;

__attribute__((constructor)) void rememberMainThread() {
  mainThread = pthread_self();
  mainKnown = true;
}

void counted() {
  all.fetch_add(1, std::memory_order_relaxed);
  if (mainKnown && pthread_equal(pthread_self(), mainThread)) onMain.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

namespace nm::bench {
uint64_t allocationCount() { return all.load(std::memory_order_relaxed); }
uint64_t mainThreadAllocationCount() { return onMain.load(std::memory_order_relaxed); }
}  // namespace nm::bench

extern "C" {

void* malloc(size_t n) {
  counted();
  return __libc_malloc(n);
}

void* calloc(size_t n, size_t size) {
  counted();
  return __libc_calloc(n, size);
}

// Counts one per call, even when the block shrinks or stays in place.
void* realloc(void* p, size_t n) {
  counted();
  return __libc_realloc(p, n);
}

void* memalign(size_t align, size_t n) {
  counted();
  return __libc_memalign(align, n);
}

void* aligned_alloc(size_t align, size_t n) {
  counted();
  return __libc_memalign(align, n);
}

int posix_memalign(void** out, size_t align, size_t n) {
  // Zero fails the first test; 24 fails the second, since 24 & 23 is 16. Rejected calls are not
  // counted and leave *out untouched.
  if (align < sizeof(void*) || (align & (align - 1)) != 0) return EINVAL;
  counted();
  void* p = __libc_memalign(align, n);
  // A null result for zero bytes counts as success.
  if (!p && n) return ENOMEM;
  *out = p;
  return 0;
}

}  // extern "C"
