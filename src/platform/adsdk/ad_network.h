#pragma once
// The local ad network: serves the ad units of the content with no real network. It runs on its
// own thread, like a remote ad server seen through an SDK: a load completes there after the
// unit's latency (wall-clock time, so it goes on while the game is paused), and its result is
// raised on that thread. Whoever asks must hand the result to the main thread itself (AdSystem
// does, through its MainThreadQueue). A browser page has no threads: there the loads due
// complete in advance(), on the main thread, at the start of each frame.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/adsdk/ad_types.h"
#include "platform/adsdk/ad_units.h"

namespace nm {

struct AdNetworkSettings {
  bool enabled = true;     // false: every load fails at once, nothing is ever shown
  bool fillAtOnce = false;  // every unit fills, with no latency (test builds)
  // Latencies count in the time that advance() hands on (the frames of a headless run) instead
  // of wall-clock time, and advance() waits until the network thread has raised everything due:
  // a headless run then repeats exactly, whatever the machine's speed.
  bool steppedClock = false;
};

struct AdLoadResult {
  bool filled = false;
  AdError error;  // when not filled
};

class AdNetwork {
 public:
  AdNetwork(AdUnits units, AdNetworkSettings settings);
  // Stops the thread; results still pending are dropped, never raised.
  ~AdNetwork();
  AdNetwork(const AdNetwork&) = delete;
  AdNetwork& operator=(const AdNetwork&) = delete;

  // Any thread. Asks for an ad of `format` from the unit `unitId`; `done` runs on the network
  // thread once the unit's latency has passed (at once for an unknown unit, a wrong format or
  // ads turned off). `done` must only hand the result on: it may not touch engine state.
  void load(const std::string& unitId, AdFormat format, std::function<void(const AdLoadResult&)> done);
  // Any thread. Runs `fn` on the network thread after `seconds` of wall-clock time (of stepped
  // time with steppedClock).
  void schedule(double seconds, std::function<void()> fn);
  // Main thread, steppedClock only: moves the network's time on and returns once every job due by
  // then has run on the network thread.
  void advance(double seconds);

  // Read-only after construction: safe from any thread.
  const AdUnits& units() const { return units_; }
  const AdNetworkSettings& settings() const { return settings_; }
  std::thread::id threadId() const { return thread_.get_id(); }

  // Every load asked for so far, in order (unit identifiers). Any thread.
  std::vector<std::string> requests() const;
  size_t requestCount() const;

 private:
  using TimePoint = std::chrono::steady_clock::time_point;
  struct Job {
    TimePoint due;
    double steppedDue;
    uint64_t seq;
    std::function<void()> fn;
  };
  static bool later(const Job& a, const Job& b);  // heap order: the earliest due on top
  void run();
  AdLoadResult decide(const std::string& unitId, AdFormat format);  // network thread

  const AdUnits units_;
  const AdNetworkSettings settings_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Job> jobs_;  // a heap ordered by (due, seq)
  uint64_t nextSeq_ = 0;
  bool stopping_ = false;
  double steppedNow_ = 0;  // steppedClock: the network's time, seconds
  bool running_ = false;   // a job is running on the network thread
  std::condition_variable idle_;
  std::vector<std::string> requests_;
  std::mt19937 random_;  // network thread only
  std::thread thread_;   // last: starts once everything above exists
};

}  // namespace nm
