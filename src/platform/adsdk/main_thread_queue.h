#pragma once
// Hands work from any thread to the main thread. Other threads post; the main thread drains the
// queue at one fixed point of the frame (the ad system's beginFrame), so a posted function runs on
// the main thread, inside a frame, never inside the call that posted it.
#include <functional>
#include <mutex>
#include <vector>

namespace nm {

class MainThreadQueue {
 public:
  MainThreadQueue();
  // Any thread.
  void post(std::function<void()> fn);
  // Main thread. Runs what was posted before this call began, oldest first; a function posted
  // while draining (by a handler, or by another thread) waits for the next drain. Answers how
  // many ran.
  size_t drain();
  // Any thread.
  size_t pending() const;
  // Drops everything queued without running it (shutdown).
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
  std::vector<std::function<void()>> running_;  // main thread only; kept to reuse its storage
};

}  // namespace nm
