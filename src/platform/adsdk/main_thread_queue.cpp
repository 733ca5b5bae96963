/*
 * Two vectors trade places under the lock, so posted functions run with the mutex free and may
 * post again.
 */
#include "platform/adsdk/main_thread_queue.h"

namespace nm {

MainThreadQueue::MainThreadQueue() {
  pending_.reserve(32);
  running_.reserve(32);
}

void MainThreadQueue::post(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(fn));
}

size_t MainThreadQueue::drain() {
  {
    std::lock_guard lock(mutex_);
    if (pending_.empty()) return 0;
    running_.swap(pending_);
  }
  const size_t n = running_.size();
  for (size_t i = 0; i < n; ++i) running_[i]();
  running_.clear();
  return n;
}

size_t MainThreadQueue::pending() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

void MainThreadQueue::clear() {
  // Declared outside the locked block so the functions are destroyed after the unlock: a
  // destructor that posts would otherwise deadlock.
  std::vector<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(pending_);
  }
}

}  // namespace nm
