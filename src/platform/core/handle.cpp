/*
 * Hands out slot ids for pointers and takes them back; a removed slot is reused under the next
 * generation, so old ids stop matching.
 */
#include "platform/core/handle.h"

namespace nm {

std::vector<Slots::Slot>& Slots::table() {
  static std::vector<Slot> t(1);  // slot 0 stays empty
  return t;
}
std::vector<uint32_t>& Slots::freeList() {
  static std::vector<uint32_t> f;
  return f;
}

SlotId Slots::add(void* p) {
  auto& t = table();
  auto& f = freeList();
  uint32_t index;
  if (!f.empty()) {
    index = f.back();
    f.pop_back();
  } else {
    index = static_cast<uint32_t>(t.size());
    t.emplace_back();
    // Growth can move the storage, so the copies get() reads are refreshed; reusing a slot leaves
    // them valid.
    data_ = t.data();
    size_ = static_cast<uint32_t>(t.size());
  }
  t[index].p = p;
  return {index, t[index].generation};
}

void Slots::remove(SlotId id) {
  auto& t = table();
  if (id.index == 0 || id.index >= t.size() || t[id.index].generation != id.generation) return;
  t[id.index].p = nullptr;
  ++t[id.index].generation;
  freeList().push_back(id.index);
}

}  // namespace nm
