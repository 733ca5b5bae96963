/*
 * Forwards an ad object's loads and shows to the ad system, handing over the shared state through
 * which results come back.
 */
#include "platform/adsdk/full_screen_ad.h"

#include "platform/adsdk/ad_system.h"
#include "platform/core/log.h"

namespace nm {

// The system is looked up once, here: an ad made while none is running stays without one for good.
FullScreenAd::FullScreenAd(AdFormat format, std::string adUnitId)
    : state_(std::make_shared<AdState>()), system_(AdSystem::find()) {
  state_->format = format;
  state_->unitId = std::move(adUnitId);
}

FullScreenAd::~FullScreenAd() = default;

void FullScreenAd::loadAd(const AdRequest&) {
  // The local network serves every request alike: keywords and extras do not change the fill.
  if (!system_) {
    if (!warned_) logInfo("Ads: no ad system is running; the " + std::string(adFormatName(format())) +
                          " ad \"" + adUnitId() + "\" is not loaded");
    warned_ = true;
    return;
  }
  system_->load(state_);
}

void FullScreenAd::show() {
  // Without a system this does nothing at all: not even the failed-to-show event is raised.
  if (system_) system_->show(state_);
}

void initializeAds(std::function<void(const AdInitStatus&)> onComplete) {
  if (AdSystem* s = AdSystem::find()) {
    s->initialize(std::move(onComplete));
    return;
  }
  logInfo("Ads: no ad system is running; the ads SDK is not initialised");
}

}  // namespace nm
