#include "platform/physics/bullet_pool.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace nm::bulletpool {

namespace {

constexpr size_t kSlab = 64 * 1024;  // also the slabs' alignment, so a block names its slab
constexpr int kClasses = 9;          // 16, 32, ... 4096 bytes
constexpr size_t kMaxBlock = size_t{16} << (kClasses - 1);

struct FreeBlock {
  FreeBlock* next;
};

struct Pool {
  std::mutex mutex;
  FreeBlock* free[kClasses] = {};
  std::vector<uintptr_t> slabs;  // sorted base addresses
  std::vector<int> slabClass;    // parallel to slabs
};

Pool& pool() {
  static Pool* p = new Pool();  // never destroyed: Bullet may free during static teardown
  return *p;
}

int classOf(size_t bytes) {
  int c = 0;
  while ((size_t{16} << c) < bytes) ++c;
  return c;
}

// A new slab for class c, cut into blocks on the free list. Pool locked.
bool grow(Pool& p, int c) {
  void* mem = std::aligned_alloc(kSlab, kSlab);
  if (!mem) return false;
  const uintptr_t base = reinterpret_cast<uintptr_t>(mem);
  const auto at = std::lower_bound(p.slabs.begin(), p.slabs.end(), base);
  p.slabClass.insert(p.slabClass.begin() + (at - p.slabs.begin()), c);
  p.slabs.insert(at, base);
  const size_t size = size_t{16} << c;
  for (size_t off = kSlab; off >= size; off -= size) {
    auto* b = reinterpret_cast<FreeBlock*>(base + off - size);
    b->next = p.free[c];
    p.free[c] = b;
  }
  return true;
}

// Unused under the sanitizers, which see Bullet's blocks through the C library's allocator.
[[maybe_unused]] void* bulletAlloc(size_t bytes) { return allocate(bytes); }
[[maybe_unused]] void bulletFree(void* block) { release(block); }

}  // namespace

void* allocate(size_t bytes) {
  if (bytes > kMaxBlock) return std::malloc(bytes);
  Pool& p = pool();
  const int c = classOf(bytes);
  std::lock_guard lock(p.mutex);
  if (!p.free[c] && !grow(p, c)) return nullptr;
  FreeBlock* b = p.free[c];
  p.free[c] = b->next;
  return b;
}

void release(void* block) {
  if (!block) return;
  Pool& p = pool();
  const uintptr_t base = reinterpret_cast<uintptr_t>(block) & ~(uintptr_t{kSlab} - 1);
  std::lock_guard lock(p.mutex);
  const auto at = std::lower_bound(p.slabs.begin(), p.slabs.end(), base);
  if (at == p.slabs.end() || *at != base) {
    std::free(block);  // a large block, or one from before the pool was installed
    return;
  }
  const int c = p.slabClass[static_cast<size_t>(at - p.slabs.begin())];
  auto* b = static_cast<FreeBlock*>(block);
  b->next = p.free[c];
  p.free[c] = b;
}

size_t slabCount() {
  Pool& p = pool();
  std::lock_guard lock(p.mutex);
  return p.slabs.size();
}

void install() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return;
#else
  static const bool once = [] {
    btAlignedAllocSetCustom(&bulletAlloc, &bulletFree);
    return true;
  }();
  (void)once;
#endif
}

}  // namespace nm::bulletpool
