#pragma once
// What an ad object shares with the ad system: its events and where it stands. Main thread only.
// The handle (InterstitialAd, RewardedAd) owns it; the screen keeps it while the ad is on show,
// so an ad dropped by its owner mid-show still reports its reward and its closing. Results of a
// load arrive through a weak reference: once the handle is gone they are dropped.
#include <cstdint>
#include <string>

#include "platform/adsdk/ad_types.h"

namespace nm {

struct AdState {
  AdFormat format = AdFormat::Interstitial;
  std::string unitId;
  bool loading = false;
  bool loaded = false;  // ready to show; false again once shown
  uint64_t loadSeq = 0;  // a later load makes the results of earlier ones stale

  AdEvent<> loadedEvent;
  AdEvent<const AdError&> failedToLoadEvent;
  AdEvent<> openingEvent;
  AdEvent<const AdError&> failedToShowEvent;
  AdEvent<const AdReward&> earnedRewardEvent;  // rewarded ads only
  AdEvent<> closedEvent;
};

}  // namespace nm
