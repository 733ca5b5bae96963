#pragma once
// Generational handles to engine-owned objects and components. A handle to something that has
// been destroyed tests as empty, so components may keep references to objects they do not own.
#include <cstdint>
#include <vector>

namespace nm {

class GameObject;
class Component;

struct SlotId {
  uint32_t index = 0;  // 0 is never a live slot
  uint32_t generation = 0;
  explicit operator bool() const { return index != 0; }
  friend bool operator==(SlotId, SlotId) = default;
};

// The process-wide slot table behind every handle. Main thread only.
class Slots {
 public:
  static SlotId add(void* p);
  static void remove(SlotId id);
  // Inline: scripts follow their handles many times a step.
  static void* get(SlotId id) {
    if (id.index == 0 || id.index >= size_) return nullptr;
    const Slot& s = data_[id.index];
    return s.generation == id.generation ? s.p : nullptr;
  }

 private:
  struct Slot {
    void* p = nullptr;
    uint32_t generation = 1;
  };
  static std::vector<Slot>& table();
  static std::vector<uint32_t>& freeList();
  // The table's storage as get() reads it; zero until the first add, so a handle followed during
  // static start-up finds nothing instead of a table not yet made.
  static inline Slot* data_ = nullptr;
  static inline uint32_t size_ = 0;
};

// A handle to a GameObject or to a component of type T. Converts to a raw pointer only through
// get(), which answers nullptr once the target is gone.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p);  // defined in object.h, where GameObject and Component are complete
  T* get() const;
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  SlotId id() const { return id_; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }

 private:
  SlotId id_;
};

}  // namespace nm
