#pragma once
// The ad manager: loads and shows interstitial and rewarded ads through the ads SDK, falling back
// along an ordered list of ad units when a load fails, and pays a watched rewarded ad's amount
// into the stored money. It sits on the object "KestroAds", which survives scene loads; the menu
// and the run find it by that name. Only one ever lives: a second one (the boot scene loaded
// again) destroys its object at its creation step.
//
// Every SDK event handler runs on the main thread (the ad system hands events over at the start
// of a frame), and only while this component exists.
#include <memory>
#include <string>
#include <vector>

#include "platform/adsdk/full_screen_ad.h"
#include "platform/core/component.h"

namespace nm {

class KestroAdsScript : public Component {
 public:
  // Ad unit identifiers in order of preference; content sets at least one each.
  std::vector<std::string> AdmobInterstitial;
  std::vector<std::string> AdmobRewarded;
  int isShowAds = 1;          // interstitials show only while this is 1
  int rewardedType = 0;       // dollars a watched rewarded ad adds to "playerMoney"
  int rewardedAdIndex = 0;    // into AdmobRewarded: the unit the next rewarded load uses
  int interstitialIndex = 0;  // into AdmobInterstitial: the unit the next interstitial load uses

  void awake() override;
  void start() override;
  void onSceneLoaded(int buildIndex) override;

  void LoadRewardedAd();
  void LoadInterstitial();
  void ShowRewardedVideo(int type);
  void RequestRewarded();
  void ShowInterstitial();

  // SDK event handlers.
  void HandleRewardedAdLoaded();
  void HandleRewardedAdFailedToLoad(const AdError& error);
  void HandleRewardedAdOpening();
  void HandleRewardedAdFailedToShow(const AdError& error);
  void HandleUserEarnedReward(const AdReward& reward);
  void HandleRewardedAdClosed();
  void HandleOnAdLoaded();
  void HandleOnAdFailedToLoad(const AdError& error);
  void HandleOnAdOpened();
  void HandleOnAdClosed();

  // For tests and the developer overlay: the ad objects now loading or loaded (may be null).
  const InterstitialAd* interstitialAd() const { return interstitial.get(); }
  const RewardedAd* rewardedAdObject() const { return rewardedAd.get(); }

 private:
  // Answers the identifier at `index` of `list`, or null (logged) when there is none.
  const std::string* unitAt(const std::vector<std::string>& list, int index, const char* listName,
                            const char* indexName) const;

  std::unique_ptr<InterstitialAd> interstitial;
  std::unique_ptr<RewardedAd> rewardedAd;
  // Set from the creation step until the first start or scene-loaded step: the scene that
  // brings the manager to life is not "a further scene".
  bool inOwnScene_ = false;
};

}  // namespace nm
