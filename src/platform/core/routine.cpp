#include "platform/core/routine.h"

#include <new>
#include <vector>

namespace nm {

namespace {
// Blocks by size class of 64 bytes, up to 2 KiB; larger frames go straight to the heap.
constexpr std::size_t kGrain = 64;
constexpr std::size_t kClasses = 32;

std::vector<void*>& freeBlocks(std::size_t cls) {
  // Never destroyed: routines of objects torn down at exit may hand blocks back late.
  static auto* lists = new std::vector<void*>[kClasses];
  return lists[cls];
}

std::size_t classOf(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }
}  // namespace

void* allocateRoutineFrame(std::size_t size) {
  const std::size_t cls = classOf(size);
  if (cls >= kClasses) return ::operator new(size);
  auto& list = freeBlocks(cls);
  if (!list.empty()) {
    void* p = list.back();
    list.pop_back();
    return p;
  }
  list.reserve(16);
  return ::operator new((cls + 1) * kGrain);
}

void freeRoutineFrame(void* p, std::size_t size) noexcept {
  const std::size_t cls = classOf(size);
  if (cls >= kClasses) {
    ::operator delete(p);
    return;
  }
  auto& list = freeBlocks(cls);
  if (list.size() < list.capacity()) {
    list.push_back(p);
  } else {
    // Keeping it would mean growing the list here; a burst of routines hands its blocks back.
    ::operator delete(p);
  }
}

}  // namespace nm
