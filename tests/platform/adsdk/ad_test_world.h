#pragma once
// A headless engine with the ad system and a local network configured in code, for tests of the
// SDK and of the game's ad manager. The network runs on its real thread; tests wait for it by
// running engine frames, with a short sleep between frames, up to a bound.
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "platform/adsdk/ad_system.h"
#include "platform/core/engine.h"

namespace nm::test {

struct UnitSpec {
  UnitSpec(std::string id, AdFormat format, double fillRate = 1.0, double latency = 0.0, std::string showError = {})
      : id(std::move(id)), format(format), fillRate(fillRate), latency(latency), showError(std::move(showError)) {}
  std::string id;
  AdFormat format;
  double fillRate;
  double latency;
  std::string showError;
};

inline AdUnits makeUnits(std::initializer_list<UnitSpec> specs) {
  AdUnits units;
  for (const UnitSpec& s : specs) {
    AdUnit u;
    u.id = s.id;
    u.format = s.format;
    u.fillRate = s.fillRate;
    u.latencySeconds = s.latency;
    u.showError = s.showError;
    u.reward = {"dollars", 100};
    units.units.emplace(s.id, u);
  }
  return units;
}

struct AdWorld {
  static constexpr double kFrame = 1.0 / 60.0;
  Engine engine;
  AdSystem* ads = nullptr;

  explicit AdWorld(AdUnits units, AdNetworkSettings settings = {}) {
    auto s = std::make_unique<AdSystem>(engine, std::move(units), settings);
    ads = s.get();
    // The ad's timers follow the frames' own time, not the wall clock.
    ads->setFrameTimeSource([this] { return static_cast<float>(lastDt); });
    engine.addSystem(std::move(s));
  }

  double lastDt = 0;
  void frame(double dt = kFrame) {
    lastDt = dt;
    engine.frame(dt);
  }
  void frames(int n, double dt = kFrame) {
    for (int i = 0; i < n; ++i) frame(dt);
  }
  // Runs frames until `done` answers true after a frame; answers false when the bound is hit.
  bool runUntil(const std::function<bool()>& done, int maxFrames = 3000) {
    for (int i = 0; i < maxFrames; ++i) {
      frame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // Gives the network thread time to answer anything in flight, running frames meanwhile.
  void settle(int frameCount = 20) {
    for (int i = 0; i < frameCount; ++i) {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Runs frames of real time `seconds` long in total (the ad's timers use it).
  void runSeconds(double seconds, double dt = 0.25) {
    for (double t = 0; t < seconds - 1e-9; t += dt) frame(dt);
  }
};

}  // namespace nm::test
