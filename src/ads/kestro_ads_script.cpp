/*
 * Tries to keep one ad of each kind loaded, driven by events: a load asks for the unit at the
 * current index, a failure steps to the next unit and loads again, and closing a shown ad loads
 * its successor. The two kinds run side by side, each with its own list, index and ad object.
 * awake settles which instance stays, start initializes the SDK, and each further scene requests
 * both kinds anew. Showing never starts a load, so a show request without a loaded ad does
 * nothing.
 */
#include "ads/kestro_ads_script.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/store/save_store.h"

namespace nm {

namespace {

// Binds a handler so that it runs only while the manager lives (a dropped ad still on screen may
// report after its owner is gone).
template <class... Args>
std::function<void(Args...)> bind(KestroAdsScript* self, void (KestroAdsScript::*fn)(Args...)) {
  return [ref = Ref<KestroAdsScript>(self), fn](Args... args) {
    if (KestroAdsScript* s = ref.get()) (s->*fn)(args...);
  };
}

}  // namespace

void KestroAdsScript::awake() {
  // The manager already in charge is the one marked to survive scene loads.
  bool another = false;
  engine().visitActive([&](GameObject& o) {
    if (auto* other = o.getComponent<KestroAdsScript>(); other && other != this && o.survivesSceneLoad())
      another = true;
  });
  if (another) {
    // A duplicate leaves before dontDestroyOnLoad, so it does not get the mark that the search
    // above looks for.
    engine().destroy(&gameObject());
    return;
  }
  engine().dontDestroyOnLoad(&gameObject());
  inOwnScene_ = true;
}

void KestroAdsScript::start() {
  // Cleared here too, in case no scene-loaded step came for the manager's own scene; the next one
  // then counts as a further scene and loads ads.
  inOwnScene_ = false;
  initializeAds([](const AdInitStatus&) {});
}

void KestroAdsScript::onSceneLoaded(int) {
  if (inOwnScene_) {
    inOwnScene_ = false;
    return;
  }
  LoadRewardedAd();
  LoadInterstitial();
}

const std::string* KestroAdsScript::unitAt(const std::vector<std::string>& list, int index, const char* listName,
                                           const char* indexName) const {
  // An empty list fails for every index. The pointer refers into the list itself, so it holds only
  // while the list is unchanged.
  if (index >= 0 && static_cast<size_t>(index) < list.size()) return &list[static_cast<size_t>(index)];
  logInfo(gameObject().path() + ": KestroAdsScript." + indexName + " = " + std::to_string(index) +
          " but " + listName + " holds " + std::to_string(list.size()) + " ad unit identifiers; nothing is loaded");
  return nullptr;
}

void KestroAdsScript::LoadRewardedAd() {
  const std::string* id = unitAt(AdmobRewarded, rewardedAdIndex, "AdmobRewarded", "rewardedAdIndex");
  if (!id) return;
  rewardedAd = std::make_unique<RewardedAd>(*id);
  // Handlers are attached before loadAd, so that no event of the load can come before they listen.
  rewardedAd->onAdLoaded().add(bind(this, &KestroAdsScript::HandleRewardedAdLoaded));
  rewardedAd->onAdFailedToLoad().add(bind(this, &KestroAdsScript::HandleRewardedAdFailedToLoad));
  rewardedAd->onAdOpening().add(bind(this, &KestroAdsScript::HandleRewardedAdOpening));
  rewardedAd->onAdFailedToShow().add(bind(this, &KestroAdsScript::HandleRewardedAdFailedToShow));
  rewardedAd->onUserEarnedReward().add(bind(this, &KestroAdsScript::HandleUserEarnedReward));
  rewardedAd->onAdClosed().add(bind(this, &KestroAdsScript::HandleRewardedAdClosed));
  rewardedAd->loadAd(AdRequest::defaults());
}

void KestroAdsScript::LoadInterstitial() {
  const std::string* id = unitAt(AdmobInterstitial, interstitialIndex, "AdmobInterstitial", "interstitialIndex");
  if (!id) return;
  interstitial = std::make_unique<InterstitialAd>(*id);
  const AdRequest request = AdRequest::defaults();
  interstitial->onAdLoaded().add(bind(this, &KestroAdsScript::HandleOnAdLoaded));
  interstitial->onAdFailedToLoad().add(bind(this, &KestroAdsScript::HandleOnAdFailedToLoad));
  interstitial->onAdOpening().add(bind(this, &KestroAdsScript::HandleOnAdOpened));
  interstitial->onAdClosed().add(bind(this, &KestroAdsScript::HandleOnAdClosed));
  interstitial->loadAd(request);
}

void KestroAdsScript::ShowRewardedVideo(int type) {
  // Stored before the show, because HandleUserEarnedReward reads the amount from this field when
  // the reward event comes.
  rewardedType = type;
  RequestRewarded();
}

void KestroAdsScript::RequestRewarded() {
  if (rewardedAd && rewardedAd->isLoaded()) rewardedAd->show();
}

void KestroAdsScript::ShowInterstitial() {
  if (isShowAds == 1 && interstitial && interstitial->isLoaded()) interstitial->show();
}

void KestroAdsScript::HandleRewardedAdLoaded() { rewardedAdIndex = 0; }

void KestroAdsScript::HandleRewardedAdFailedToLoad(const AdError&) {
  // With three units, failures go through 0, 1 and 2; the one at 2 resets the index to 0 and
  // stops, so another attempt needs a new call. The size is cast before subtracting: an empty list
  // gives -1, not a huge unsigned number.
  if (rewardedAdIndex < static_cast<int>(AdmobRewarded.size()) - 1) {
    ++rewardedAdIndex;
    LoadRewardedAd();
  } else {
    rewardedAdIndex = 0;
  }
}

void KestroAdsScript::HandleRewardedAdOpening() { logInfo("HandleRewardedAdOpening event received"); }

void KestroAdsScript::HandleRewardedAdFailedToShow(const AdError& error) {
  logInfo("HandleRewardedAdFailedToShow event received with message: " + error.message);
}

void KestroAdsScript::HandleUserEarnedReward(const AdReward&) {
  // The amount comes from the caller of ShowRewardedVideo, not from the ad unit.
  if (hasSaveStore()) {
    Store& store = saveStore();
    store.setInt("playerMoney", addSaturating(store.getInt("playerMoney"), rewardedType));
  } else {
    logInfo("KestroAdsScript: no save store; the reward of " + std::to_string(rewardedType) + " is not paid");
  }
  logInfo(std::to_string(rewardedAdIndex));
}

void KestroAdsScript::HandleRewardedAdClosed() { LoadRewardedAd(); }

void KestroAdsScript::HandleOnAdLoaded() { logInfo("HandleAdLoaded event received"); }

void KestroAdsScript::HandleOnAdFailedToLoad(const AdError&) {
  if (interstitialIndex < static_cast<int>(AdmobInterstitial.size()) - 1) {
    ++interstitialIndex;
    LoadInterstitial();
  } else {
    interstitialIndex = 0;
  }
}

// The index goes back at opening, not at loading as for rewarded ads: a reload before the ad is
// shown starts at the unit that last loaded.
void KestroAdsScript::HandleOnAdOpened() { interstitialIndex = 0; }

void KestroAdsScript::HandleOnAdClosed() { LoadInterstitial(); }

}  // namespace nm
