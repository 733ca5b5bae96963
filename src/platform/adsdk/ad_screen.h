#pragma once
// The full-screen ad on show: which ad, how long it has been up, and when it may go. Time is real
// (unscaled) seconds: the game clock stands still beneath the ad.
//   interstitial: the close button works after kInterstitialCloseAfter seconds;
//   rewarded: a kRewardedCountdown second countdown, then the reward, then the close button.
// Main thread only.
#include <memory>

#include "platform/adsdk/ad_state.h"
#include "platform/adsdk/ad_units.h"

namespace nm {

// What the drawing needs to know about the ad on screen.
struct AdView {
  const AdUnit* unit = nullptr;  // nullptr: nothing on screen
  AdFormat format = AdFormat::Interstitial;
  float secondsLeft = 0;  // until the reward (rewarded) or the close button (interstitial)
  float elapsed = 0;
  bool canClose = false;
  bool rewardGranted = false;
};

class AdScreen {
 public:
  static constexpr float kInterstitialCloseAfter = 5.0f;
  static constexpr float kRewardedCountdown = 15.0f;

  bool showing() const { return ad_ != nullptr; }
  // Puts an ad up; `unit` (its configuration) must outlive the show.
  void begin(std::shared_ptr<AdState> ad, const AdUnit& unit);
  // Advances the timers by real seconds. Answers true in the one call in which a rewarded ad's
  // countdown runs out (the caller reports the reward).
  bool advance(float realSeconds);
  bool canClose() const;
  // Takes the ad down and hands it back (nullptr when none was up).
  std::shared_ptr<AdState> end();

  const std::shared_ptr<AdState>& ad() const { return ad_; }
  AdView view() const;

 private:
  std::shared_ptr<AdState> ad_;
  const AdUnit* unit_ = nullptr;
  float elapsed_ = 0;
  bool rewardGranted_ = false;
};

}  // namespace nm
