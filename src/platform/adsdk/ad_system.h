#pragma once
// The ads SDK as an engine system: the local ad network, the hand-over of its events to the main
// thread, and the full-screen ad on show.
//
// Threads. The network raises its results on its own thread; the system posts each one to its
// MainThreadQueue, which beginFrame() drains at the start of every frame (suspended frames too).
// So every handler of an ad event runs on the main thread, inside Engine::frame(), in step 1,
// before any component step of that frame.
//
// Showing. show() puts the ad up and suspends the engine (Engine::setSuspended: no steps, the game
// clock stands still, systems hear onSuspend and pause sound); the ad's timers run on the
// engine's unscaled frame time. Closing it (close button, closeAd()) resumes the engine. Scene
// loads asked for meanwhile complete behind the ad.
//
// Input. While an ad is up it takes every press: pointerPressed() (pixels, origin top left)
// closes the ad when the press is on its close button and the ad may close. The app either calls
// it from its input handling or sets a pointer source that beginFrame() polls.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/adsdk/ad_layout.h"
#include "platform/adsdk/ad_network.h"
#include "platform/adsdk/ad_screen.h"
#include "platform/adsdk/main_thread_queue.h"
#include "platform/core/engine.h"
#include "platform/core/system.h"

namespace nm {

class AdSystem : public System {
 public:
  AdSystem(Engine& engine, AdUnits units, AdNetworkSettings settings);
  ~AdSystem() override;

  // The ad system of the current engine, or nullptr.
  static AdSystem* find();

  int order() const override { return -900; }  // right after input
  void beginFrame() override;

  // ---- The SDK's side (main thread; ad objects call these)
  void initialize(std::function<void(const AdInitStatus&)> onComplete);
  void load(const std::shared_ptr<AdState>& ad);
  void show(const std::shared_ptr<AdState>& ad);

  // ---- The ad on screen (main thread)
  bool adOnScreen() const { return screen_.showing(); }
  AdView view() const { return screen_.view(); }
  // Takes the ad down if it may close yet; answers whether it did.
  bool closeAd();
  // A press at `pixels`. Answers whether the ad took it (always, while an ad is up).
  bool pointerPressed(Vec2 pixels);
  // Whether `pixels` is on the close button of the ad now up (false when none is up).
  bool hitsCloseButton(Vec2 pixels) const;
  AdLayout layout() const;
  // Polled in beginFrame: answers true with the position of a press that began this frame.
  void setPointerSource(std::function<bool(Vec2& pixels)> source) { pointerSource_ = std::move(source); }
  // The ad's timers run on the engine's unscaled frame time. A suspended engine reports 0 for it,
  // so while suspended they fall back to this source of real seconds per frame (default: the
  // wall clock between two beginFrame calls; a headless run or a test gives its fixed step).
  void setFrameTimeSource(std::function<float()> source) { frameTimeSource_ = std::move(source); }

  MainThreadQueue& mainThread() { return queue_; }
  AdNetwork& network() { return *network_; }

 private:
  Engine& engine_;
  MainThreadQueue queue_;
  std::unique_ptr<AdNetwork> network_;  // goes before queue_: its thread posts into it
  AdScreen screen_;
  std::function<bool(Vec2&)> pointerSource_;
  bool resumeNextFrame_ = false;  // a press closed the ad: the game resumes in the next frame
  std::function<float()> frameTimeSource_;
  std::chrono::steady_clock::time_point lastFrame_{};

  float realFrameSeconds();  // measures this frame once (beginFrame)
  float measureFrameSeconds();
  float frameSeconds_ = 0;
};

// ---- Making it

struct AdSystemOptions {
  std::string unitsFile;  // full path; empty: no units (every load fails)
  AdNetworkSettings network;
};

// Reads the "ads" settings of project.json: {"enabled": true, "fillAtOnce": false,
// "units": "ads/ad_units.json"} (all optional; "units" relative to `contentDir`). A build made
// with NEARMISS_ADS_FILL_AT_ONCE fills every unit at once unless the settings say otherwise.
// Answers an error naming `where` and the key, empty when fine.
std::string readAdSystemOptions(const nlohmann::json& settings, const std::string& where,
                                const std::string& contentDir, AdSystemOptions& out);

// Adds an ad system to `engine` and answers it. A unit file that cannot be read sets `error` (one
// message naming the file and the problem); the system is added all the same, with no units, so
// the game runs and every load fails.
AdSystem& addAdSystem(Engine& engine, const AdSystemOptions& options, std::string& error);

}  // namespace nm
