/*
 * Answers ad requests on a thread of its own. load() notes the unit id and schedules a job, run()
 * takes jobs from a heap in due order, and decide() settles the result there, so `done` is called
 * on the network thread. Jobs fall due by the steady clock or, in stepped mode, by the time given
 * to advance(). `mutex_` guards the heap, the stepped time, the flags and the request list.
 */
#include "platform/adsdk/ad_network.h"

#include <algorithm>

namespace nm {

// Answers whether a comes after b, which makes the standard heap keep the earliest job in front.
// In real time every steppedDue is 0, so `due` decides; `seq` keeps equal jobs in the order they
// were scheduled.
bool AdNetwork::later(const Job& a, const Job& b) {
  if (a.steppedDue != b.steppedDue) return a.steppedDue > b.steppedDue;
  return a.due != b.due ? a.due > b.due : a.seq > b.seq;
}

AdNetwork::AdNetwork(AdUnits units, AdNetworkSettings settings)
    : units_(std::move(units)), settings_(settings), random_(units_.seed) {
  jobs_.reserve(16);
  thread_ = std::thread([this] { run(); });
}

AdNetwork::~AdNetwork() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so run() cannot miss it between its check and its wait. A running job
    // finishes before the join; queued ones are dropped without calling back.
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

// Must not be called from a job: `running_` would stay true and the wait below would not end.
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

void AdNetwork::load(const std::string& unitId, AdFormat format, std::function<void(const AdLoadResult&)> done) {
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(unitId);
  }
  const AdUnit* unit = units_.find(unitId);
  // Requests bound to fail skip the latency but still go through the queue, so `done` never runs
  // inside load().
  const bool atOnce = !settings_.enabled || !unit || unit->format != format || settings_.fillAtOnce;
  const double latency = atOnce ? 0.0 : unit->latencySeconds;
  schedule(latency, [this, unitId, format, done = std::move(done)] { done(decide(unitId, format)); });
}

// Called only from jobs on the network thread, so `random_` needs no lock.
AdLoadResult AdNetwork::decide(const std::string& unitId, AdFormat format) {
  AdLoadResult r;
  const AdUnit* unit = units_.find(unitId);
  if (!settings_.enabled) {
    r.error = {kAdErrorInvalidRequest, "Ads are turned off in this build."};
  } else if (!unit) {
    r.error = {kAdErrorInvalidRequest, "Ad unit \"" + unitId + "\" is not configured on the ad network."};
  } else if (unit->format != format) {
    r.error = {kAdErrorInvalidRequest, "Ad unit \"" + unitId + "\" serves " + adFormatName(unit->format) +
                                           " ads, not " + adFormatName(format) + " ads."};
  } else if (settings_.fillAtOnce || unit->fillRate >= 1.0) {
    r.filled = true;
  } else {
    // Drawn here, in the order the loads complete, so a seed gives the same fills every run.
    r.filled = std::uniform_real_distribution<double>(0.0, 1.0)(random_) < unit->fillRate;
    if (!r.filled) r.error = {kAdErrorNoFill, "No fill: the ad network has no ad for \"" + unitId + "\"."};
  }
  return r;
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
    // Raised before unlocking, so advance() does not take an empty heap for finished work. The job
    // runs unlocked because it may call load() again, which takes the same mutex.
    running_ = true;
    lock.unlock();
    job.fn();
    job.fn = nullptr;  // whatever it holds is released on this thread, before the lock is taken
    lock.lock();
    running_ = false;
  }
}

std::vector<std::string> AdNetwork::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

size_t AdNetwork::requestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

const char* adFormatName(AdFormat format) { return format == AdFormat::Interstitial ? "interstitial" : "rewarded"; }

}  // namespace nm
