/*
 * Ties the ad network, the ad on screen and the engine's suspension together. A load goes out to
 * the network, whose callback posts the result to the queue. Each beginFrame() lets the network
 * catch up, drains the queue, and only then looks at presses and the ad's timers. The events of
 * showing, closing and rewards are posted too, not raised in place, so one posted after the drain
 * waits for a later one.
 */
#include "platform/adsdk/ad_system.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/adsdk/ad_state.h"
#include "platform/core/log.h"

namespace nm {

namespace {
// How long the network takes to answer an initialisation, in seconds.
constexpr double kInitLatency = 0.05;
}  // namespace

AdSystem::AdSystem(Engine& engine, AdUnits units, AdNetworkSettings settings)
    : engine_(engine), network_(std::make_unique<AdNetwork>(std::move(units), settings)) {}

AdSystem::~AdSystem() {
  network_.reset();  // joins the network thread: nothing posts after this
  queue_.clear();
}

AdSystem* AdSystem::find() { return Engine::hasCurrent() ? Engine::current().system<AdSystem>() : nullptr; }

void AdSystem::beginFrame() {
  // With a stepped network clock, the loads due in this frame's time have raised their results
  // before the queue is drained.
  if (std::exchange(resumeNextFrame_, false) && !screen_.showing()) engine_.setSuspended(false);
  // Measured once a frame: measuring moves lastFrame_ on, so a second call would read almost no
  // time. The result stays in frameSeconds_ for the ad's timers below.
  network_->advance(realFrameSeconds());
  queue_.drain();
  Vec2 press;
  // pointerPressed() also answers true for a press that closes nothing, but then the ad is still
  // showing; the last two tests leave only the press that took it down.
  if (pointerSource_ && pointerSource_(press) && pointerPressed(press) && !screen_.showing() && !engine_.suspended()) {
    // The press that closed the ad was the ad's: the game beneath stays suspended for the rest of
    // this frame, so its buttons never see that press begin and its release clicks nothing.
    engine_.setSuspended(true);
    // The next beginFrame() resumes the engine, unless another ad has gone up by then: closing
    // that one resumes it instead.
    resumeNextFrame_ = true;
  }
  if (screen_.advance(frameSeconds_)) {
    std::shared_ptr<AdState> ad = screen_.ad();
    const AdReward reward = screen_.view().unit->reward;
    // The event carries its own reference to the ad and a copy of the reward, so both are still
    // there if the ad closes before the drain.
    queue_.post([ad, reward] { ad->earnedRewardEvent.raise(reward); });
  }
}

float AdSystem::realFrameSeconds() {
  frameSeconds_ = measureFrameSeconds();
  return frameSeconds_;
}

float AdSystem::measureFrameSeconds() {
  const auto now = std::chrono::steady_clock::now();
  // Moved on even when the wall clock goes unused, so the first suspended frame measures one frame
  // and not the whole time since the last suspension.
  const auto last = std::exchange(lastFrame_, now);
  const float unscaled = engine_.clock().unscaledDeltaTime();
  if (unscaled > 0 || !engine_.suspended()) return unscaled;
  if (frameTimeSource_) return frameTimeSource_();
  if (last == std::chrono::steady_clock::time_point{}) return 0;
  const double real = std::chrono::duration<double>(now - last).count();
  // After a long stall the ad's timers move on by Clock::kMaxFrame at most.
  return static_cast<float>(std::clamp(real, 0.0, Clock::kMaxFrame));
}

void AdSystem::initialize(std::function<void(const AdInitStatus&)> onComplete) {
  AdInitStatus status;
  status.adsEnabled = network_->settings().enabled;
  status.description = status.adsEnabled ? "local ad network ready" : "ads are turned off";
  // The plain pointer stays valid on the network thread, because the destructor joins that thread
  // before the queue goes.
  MainThreadQueue* queue = &queue_;
  network_->schedule(kInitLatency, [queue, status, fn = std::move(onComplete)]() mutable {
    queue->post([status, fn = std::move(fn)] {
      if (fn) fn(status);
    });
  });
}

void AdSystem::load(const std::shared_ptr<AdState>& ad) {
  ad->loaded = false;
  ad->loading = true;
  // Loading twice gives the numbers 1 and 2: the answer to 1 finds loadSeq at 2 and changes
  // nothing, so only the second load raises an event.
  const uint64_t seq = ++ad->loadSeq;
  std::weak_ptr<AdState> weak = ad;
  MainThreadQueue* queue = &queue_;
  network_->load(ad->unitId, ad->format, [queue, weak, seq](const AdLoadResult& result) {
    // Network thread: hand the result on, touch nothing else.
    queue->post([weak, seq, result] {
      std::shared_ptr<AdState> s = weak.lock();
      if (!s || s->loadSeq != seq) return;  // the ad was dropped or loaded again since
      s->loading = false;
      if (result.filled) {
        s->loaded = true;
        s->loadedEvent.raise();
      } else {
        s->failedToLoadEvent.raise(result.error);
      }
    });
  });
}

void AdSystem::show(const std::shared_ptr<AdState>& ad) {
  auto fail = [&](int code, std::string message) {
    queue_.post([ad, error = AdError{code, std::move(message)}] { ad->failedToShowEvent.raise(error); });
  };
  const AdUnit* unit = network_->units().find(ad->unitId);
  if (!ad->loaded || !unit) return fail(kAdErrorNotReady, "The ad is not loaded (not yet, or it was shown already).");
  // Refused before `loaded` is cleared, so the ad stays ready and can be shown once the other is
  // gone. A configured showError, tested after that, uses the load up.
  if (screen_.showing()) return fail(kAdErrorAlreadyShowing, "Another ad is on screen.");
  ad->loaded = false;  // one show per load
  if (!unit->showError.empty()) return fail(kAdErrorShowFailed, unit->showError);
  screen_.begin(ad, *unit);
  engine_.setSuspended(true);
  queue_.post([ad] { ad->openingEvent.raise(); });
}

bool AdSystem::closeAd() {
  // Also false with no ad up, so a stray call never resumes an engine that was suspended for
  // another reason.
  if (!screen_.canClose()) return false;
  std::shared_ptr<AdState> ad = screen_.end();
  engine_.setSuspended(false);
  queue_.post([ad] { ad->closedEvent.raise(); });
  return true;
}

AdLayout AdSystem::layout() const {
  return adLayout(Vec2(static_cast<float>(engine_.screenWidth()), static_cast<float>(engine_.screenHeight())));
}

bool AdSystem::hitsCloseButton(Vec2 pixels) const { return screen_.showing() && layout().closeButton.contains(pixels); }

bool AdSystem::pointerPressed(Vec2 pixels) {
  if (!screen_.showing()) return false;
  if (hitsCloseButton(pixels)) closeAd();
  return true;
}

std::string readAdSystemOptions(const nlohmann::json& settings, const std::string& where,
                                const std::string& contentDir, AdSystemOptions& out) {
  // Filled locally and handed out at the end: on an error `out` keeps what it held.
  AdSystemOptions o;
#ifdef NEARMISS_ADS_FILL_AT_ONCE
  o.network.fillAtOnce = true;
#endif
  std::string units = "ads/ad_units.json";
  if (!settings.is_null()) {
    if (!settings.is_object()) return where + ": expected an object of ad settings";
    for (const auto& [key, v] : settings.items()) {
      if (key == "enabled" || key == "fillAtOnce") {
        if (!v.is_boolean()) return where + "/" + key + ": expected true or false, got " + v.dump();
        (key == "enabled" ? o.network.enabled : o.network.fillAtOnce) = v.get<bool>();
      } else if (key == "units") {
        if (!v.is_string()) return where + "/units: expected a path (string), got " + v.dump();
        units = v.get<std::string>();
      } else {
        return where + "/" + key + ": unknown key (expected enabled, fillAtOnce, units)";
      }
    }
  }
  // An empty "units" must stay empty to mean no units; joined to contentDir it would name the
  // directory.
  o.unitsFile = units.empty() ? std::string() : contentDir + "/" + units;
  out = std::move(o);
  return {};
}

AdSystem& addAdSystem(Engine& engine, const AdSystemOptions& options, std::string& error) {
  AdUnits units;
  // A successful load leaves `error` alone, so it is cleared here and a non-empty text afterwards
  // means failure.
  error.clear();
  if (!options.unitsFile.empty() && !loadAdUnitsFile(options.unitsFile, units, error)) units = AdUnits{};
  auto system = std::make_unique<AdSystem>(engine, std::move(units), options.network);
  AdSystem& ref = *system;
  engine.addSystem(std::move(system));
  return ref;
}

}  // namespace nm
