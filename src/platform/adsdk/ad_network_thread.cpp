// The ad network's own thread: loads complete there after their latency.
#include "platform/adsdk/ad_network.h"

#include <algorithm>

namespace nm {

AdNetwork::AdNetwork(AdUnits units, AdNetworkSettings settings)
    : units_(std::move(units)), settings_(settings), random_(units_.seed) {
  jobs_.reserve(16);
  thread_ = std::thread([this] { run(); });
}

AdNetwork::~AdNetwork() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  idle_.notify_all();
  thread_.join();
}

void AdNetwork::schedule(double seconds, std::function<void()> fn) {
  const auto due = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(std::max(0.0, seconds)));
  {
    std::lock_guard lock(mutex_);
    const double steppedDue = settings_.steppedClock ? steppedNow_ + std::max(0.0, seconds) : 0.0;
    jobs_.push_back({due, steppedDue, nextSeq_++, std::move(fn)});
    std::push_heap(jobs_.begin(), jobs_.end(), later);
  }
  wake_.notify_all();
}

void AdNetwork::advance(double seconds) {
  if (!settings_.steppedClock) return;
  std::unique_lock lock(mutex_);
  steppedNow_ += std::max(0.0, seconds);
  // The network thread is woken only when something has come due: most frames hand nothing
  // over and cost no thread switch.
  if (!jobs_.empty() && jobs_.front().steppedDue <= steppedNow_) wake_.notify_all();
  // Everything due by now has run (and raised its result) before the main thread goes on.
  idle_.wait(lock, [this] {
    return stopping_ || (!running_ && (jobs_.empty() || jobs_.front().steppedDue > steppedNow_));
  });
}

void AdNetwork::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    if (stopping_) return;
    if (jobs_.empty()) {
      idle_.notify_all();
      wake_.wait(lock);
      continue;
    }
    if (settings_.steppedClock) {
      if (jobs_.front().steppedDue > steppedNow_) {
        idle_.notify_all();
        wake_.wait(lock);
        continue;
      }
    } else if (std::chrono::steady_clock::now() < jobs_.front().due) {
      wake_.wait_until(lock, jobs_.front().due);
      continue;
    }
    std::pop_heap(jobs_.begin(), jobs_.end(), later);
    Job job = std::move(jobs_.back());
    jobs_.pop_back();
    running_ = true;
    lock.unlock();
    job.fn();
    job.fn = nullptr;  // whatever it holds is released on this thread, before the lock is taken
    lock.lock();
    running_ = false;
  }
}

}  // namespace nm
