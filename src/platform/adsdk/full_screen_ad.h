#pragma once
// Ad objects of the SDK: one full-screen ad of one ad unit. Make one, add handlers to its events,
// load it with a request, ask whether it is loaded, show it. Each load and each show reports
// through the events, whose handlers run on the main thread at the start of a later frame (never
// inside loadAd() or show()). Dropping the object cancels a load in flight: its result never
// reaches a handler. An ad on screen plays to its end even when its object is dropped.
// Main thread only.
#include <memory>
#include <string>

#include "platform/adsdk/ad_state.h"
#include "platform/adsdk/ad_types.h"

namespace nm {

class AdSystem;

class FullScreenAd {
 public:
  ~FullScreenAd();
  FullScreenAd(const FullScreenAd&) = delete;
  FullScreenAd& operator=(const FullScreenAd&) = delete;

  const std::string& adUnitId() const { return state_->unitId; }
  AdFormat format() const { return state_->format; }

  // Starts loading; a load already in flight is superseded (only the newest reports). Without an
  // ad system in the engine, logs once and nothing loads.
  void loadAd(const AdRequest& request);
  bool isLoaded() const { return state_->loaded; }
  // Puts the ad on screen over the game. An ad that is not loaded (or was shown already) reports
  // "failed to show" instead.
  void show();

  AdEvent<>& onAdLoaded() { return state_->loadedEvent; }
  AdEvent<const AdError&>& onAdFailedToLoad() { return state_->failedToLoadEvent; }
  AdEvent<>& onAdOpening() { return state_->openingEvent; }
  AdEvent<const AdError&>& onAdFailedToShow() { return state_->failedToShowEvent; }
  AdEvent<>& onAdClosed() { return state_->closedEvent; }

 protected:
  FullScreenAd(AdFormat format, std::string adUnitId);
  std::shared_ptr<AdState> state_;

 private:
  AdSystem* system_;
  bool warned_ = false;
};

class InterstitialAd : public FullScreenAd {
 public:
  explicit InterstitialAd(std::string adUnitId) : FullScreenAd(AdFormat::Interstitial, std::move(adUnitId)) {}
};

class RewardedAd : public FullScreenAd {
 public:
  explicit RewardedAd(std::string adUnitId) : FullScreenAd(AdFormat::Rewarded, std::move(adUnitId)) {}
  // Raised once the countdown has run out, before the ad can be closed. Carries the unit's reward.
  AdEvent<const AdReward&>& onUserEarnedReward() { return state_->earnedRewardEvent; }
};

// Initialises the SDK: `onComplete` runs on the main thread once the network answers. Loads need
// not wait for it. Without an ad system, logs and never completes.
void initializeAds(std::function<void(const AdInitStatus&)> onComplete);

}  // namespace nm
