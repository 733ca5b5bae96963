/*
 * Publishes KestroAdsScript to the reflection registry under fixed names: its settings as fields
 * and four of its methods as handlers.
 */
#include "ads/register_ads.h"

#include "ads/kestro_ads_script.h"
#include "platform/data/reflect.h"

namespace nm {

void registerAdsTypes() {
  static bool done = false;
  // Later calls leave here, before registering the type a second time.
  if (done) return;
  done = true;
  // The names are strings given apart from the member pointers, so renaming a C++ member does not
  // change the registered name.
  registerComponent<KestroAdsScript>("KestroAdsScript")
      .field("AdmobInterstitial", &KestroAdsScript::AdmobInterstitial)
      .field("AdmobRewarded", &KestroAdsScript::AdmobRewarded)
      .field("isShowAds", &KestroAdsScript::isShowAds)
      .field("rewardedType", &KestroAdsScript::rewardedType)
      .field("rewardedAdIndex", &KestroAdsScript::rewardedAdIndex)
      .field("interstitialIndex", &KestroAdsScript::interstitialIndex)
      // Callable from buttons and scripted input too (an ad preview button, a headless screenshot).
      .handler("LoadRewardedAd", &KestroAdsScript::LoadRewardedAd)
      .handler("LoadInterstitial", &KestroAdsScript::LoadInterstitial)
      .handler("ShowRewardedVideo", &KestroAdsScript::ShowRewardedVideo)
      .handler("ShowInterstitial", &KestroAdsScript::ShowInterstitial);
}

}  // namespace nm
