/*
 * Holds the one ad on show and its timer: begin() resets the state, advance() moves the timer and
 * signals the reward once, and end() gives the ad back so that the caller can still raise events
 * on it.
 */
#include "platform/adsdk/ad_screen.h"

#include <algorithm>
#include <utility>

namespace nm {

void AdScreen::begin(std::shared_ptr<AdState> ad, const AdUnit& unit) {
  ad_ = std::move(ad);
  unit_ = &unit;
  elapsed_ = 0;
  rewardGranted_ = false;
}

bool AdScreen::advance(float realSeconds) {
  if (!ad_) return false;
  elapsed_ += std::max(0.0f, realSeconds);
  if (ad_->format == AdFormat::Rewarded && !rewardGranted_ && elapsed_ >= kRewardedCountdown) {
    rewardGranted_ = true;
    return true;
  }
  return false;
}

bool AdScreen::canClose() const {
  if (!ad_) return false;
  return ad_->format == AdFormat::Rewarded ? rewardGranted_ : elapsed_ >= kInterstitialCloseAfter;
}

std::shared_ptr<AdState> AdScreen::end() {
  unit_ = nullptr;
  return std::exchange(ad_, nullptr);
}

AdView AdScreen::view() const {
  AdView v;
  if (!ad_) return v;
  v.unit = unit_;
  v.format = ad_->format;
  const float limit = v.format == AdFormat::Rewarded ? kRewardedCountdown : kInterstitialCloseAfter;
  // Clamped because the timer runs on past the limit: an interstitial up for 7 seconds has 0 left,
  // not -2.
  v.secondsLeft = std::max(0.0f, limit - elapsed_);
  v.elapsed = elapsed_;
  v.canClose = canClose();
  v.rewardGranted = rewardGranted_;
  return v;
}

}  // namespace nm
