// The ad network in a browser page, which has no threads: nothing runs beside the game, so the
// loads due by now complete in advance(), which the ad system calls at the start of every frame,
// just before it hands the results on. Latencies count in wall-clock time (in the time advance()
// hands on with steppedClock), as on the network thread.
#include <algorithm>

#include "platform/adsdk/ad_network.h"

namespace nm {

AdNetwork::AdNetwork(AdUnits units, AdNetworkSettings settings)
    : units_(std::move(units)), settings_(settings), random_(units_.seed) {
  jobs_.reserve(16);
}

// Results still pending are dropped with the jobs.
AdNetwork::~AdNetwork() = default;

void AdNetwork::schedule(double seconds, std::function<void()> fn) {
  const auto due = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(std::max(0.0, seconds)));
  const double steppedDue = settings_.steppedClock ? steppedNow_ + std::max(0.0, seconds) : 0.0;
  jobs_.push_back({due, steppedDue, nextSeq_++, std::move(fn)});
  std::push_heap(jobs_.begin(), jobs_.end(), later);
}

void AdNetwork::advance(double seconds) {
  if (settings_.steppedClock) steppedNow_ += std::max(0.0, seconds);
  // A job may schedule another; one due at once runs in this same call, as the thread would.
  while (!jobs_.empty()) {
    const Job& next = jobs_.front();
    const bool due = settings_.steppedClock ? next.steppedDue <= steppedNow_
                                            : next.due <= std::chrono::steady_clock::now();
    if (!due) return;
    std::pop_heap(jobs_.begin(), jobs_.end(), later);
    Job job = std::move(jobs_.back());
    jobs_.pop_back();
    job.fn();
  }
}

}  // namespace nm
