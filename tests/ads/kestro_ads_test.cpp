/*
 * Checks how KestroAdsScript walks its lists of ad units when loads fail, when it shows an ad, how
 * it pays rewards into the saved money and how it lives through scene loads. Most tests build a
 * ManagerWorld, which adds a temporary save store and one manager object to the simulated ad
 * world, then run frames until the ad network has answered. The scene test builds its own engine
 * from fixture content instead. The current save store and the log are global, so the fixtures set
 * them up afresh and the store is unset afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

#include "ads/kestro_ads_script.h"
#include "ads/register_ads.h"
#include "platform/adsdk/ad_test_world.h"
#include "platform/core/log.h"
#include "platform/data/content.h"
#include "platform/store/save_store.h"

using namespace nm;
using nm::test::AdWorld;
using nm::test::makeUnits;
using nm::test::UnitSpec;

namespace {

constexpr AdFormat R = AdFormat::Rewarded, I = AdFormat::Interstitial;

// A save store on a fresh temporary file, current for the test's lifetime.
struct TempStore {
  // Must stay declared before store: members are initialised in this order, and the store is
  // opened from this path.
  std::string path;
  Store store;
  // The test's name is part of the file name, so this can only be built while a test is running.
  // The comma expression deletes any leftover file before the store opens it; tests that loop over
  // cases reuse the same path, and each case must start with no saved money.
  TempStore() : path(::testing::TempDir() + "ads_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db"),
                store((std::remove(path.c_str()), path)) {
    setSaveStore(&store);
  }
  ~TempStore() {
    // Unset first, so that the global pointer does not outlive the store it points to.
    setSaveStore(nullptr);
    std::remove(path.c_str());
  }
};

// The member ads is the manager under test and hides the ad system of the same name in the base,
// which is why the ad system is written AdWorld::ads throughout. The save member is built before
// the manager is created, so the manager finds a current store from its first step.
struct ManagerWorld : AdWorld {
  TempStore save;
  KestroAdsScript* ads = nullptr;
  explicit ManagerWorld(AdUnits units, std::vector<std::string> interstitials = {}, std::vector<std::string> rewarded = {})
      : AdWorld(std::move(units)) {
    setLogToStderr(false);
    // Log lines outlive a single world, so lines from an earlier case could otherwise satisfy
    // logged().
    clearLog();
    ads = &engine.createObject("KestroAds")->addComponent<KestroAdsScript>();
    // The lists are filled before the first frame, so the start step already sees them.
    ads->AdmobInterstitial = std::move(interstitials);
    ads->AdmobRewarded = std::move(rewarded);
    frame();  // start step
  }
  ~ManagerWorld() { setLogToStderr(true); }
  std::vector<std::string> requests() const { return AdWorld::ads->network().requests(); }
  bool rewardedLoaded() const { return ads->rewardedAdObject() && ads->rewardedAdObject()->isLoaded(); }
  bool interstitialLoaded() const { return ads->interstitialAd() && ads->interstitialAd()->isLoaded(); }
  bool logged(const std::string& line) const {
    return std::find(logLines().begin(), logLines().end(), line) != logLines().end();
  }
  // Shows nothing more: every load in flight has answered and nothing new was asked for.
  void settleAll() {
    size_t before;
    // One round is not enough, because a failed load can ask for the next unit. With A, B and C
    // all failing, the rounds go on until one of them ends with the count still at 3.
    do {
      before = AdWorld::ads->network().requestCount();
      settle(15);
    } while (AdWorld::ads->network().requestCount() != before);
  }
  // The ASSERT leaves only this helper when it fails; the calling test carries on with its own
  // checks.
  void watchRewardedToTheEnd() {
    runSeconds(15.5);
    ASSERT_TRUE(AdWorld::ads->closeAd());
    frame();
  }
};

}  // namespace

// Each case runs one load call to its end and then makes a second call to see which unit it starts
// from. In the first row A fails, the index moves to 1 and B loads; a rewarded load then sends the
// index back to 0, so the next call asks for A. An interstitial that loads leaves the index on B,
// since only opening it resets the index. When every unit fails, the index returns to 0 and no
// further request goes out.
TEST(KestroAds, FallbackOverTheListsOfAdUnits) {
  struct Case {
    const char* name;
    AdFormat kind;
    std::vector<std::pair<std::string, bool>> units;  // in list order: identifier, fills
    int indexWhileSecondLoads;                         // -1: no second load
    std::vector<std::string> requests;                 // once everything has answered
    int indexAfter;
    bool loaded;
    std::string nextLoadUses;
  };
  const Case cases[] = {
      {"rewarded: A fails, B loads", R, {{"A", false}, {"B", true}, {"C", true}}, 1, {"A", "B"}, 0, true, "A"},
      {"interstitial: A fails, B loads, never shown", I, {{"A", false}, {"B", true}}, 1, {"A", "B"}, 1, true, "B"},
      {"rewarded: every identifier fails", R, {{"A", false}, {"B", false}, {"C", false}}, 1, {"A", "B", "C"}, 0, false, "A"},
      {"interstitial: every identifier fails", I, {{"A", false}, {"B", false}}, 1, {"A", "B"}, 0, false, "A"},
      {"rewarded: one identifier fails", R, {{"A", false}}, -1, {"A"}, 0, false, "A"},
      {"interstitial: one identifier fails", I, {{"A", false}}, -1, {"A"}, 0, false, "A"},
      {"rewarded: the first loads", R, {{"A", true}, {"B", true}}, -1, {"A"}, 0, true, "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdUnits units;
    std::vector<std::string> list;
    for (const auto& [id, fills] : c.units) {
      // Fill values of 1 and 0 make each unit's answer certain, so the expected requests are
      // exact.
      units.units.merge(makeUnits({UnitSpec(id, c.kind, fills ? 1.0 : 0.0)}).units);
      list.push_back(id);
    }
    const bool rewarded = c.kind == R;
    ManagerWorld w(std::move(units), rewarded ? std::vector<std::string>{} : list,
                   rewarded ? list : std::vector<std::string>{});
    // A reference to the manager's own field, so the later checks read its current value.
    int& index = rewarded ? w.ads->rewardedAdIndex : w.ads->interstitialIndex;
    auto loaded = [&] { return rewarded ? w.rewardedLoaded() : w.interstitialLoaded(); };
    rewarded ? w.ads->LoadRewardedAd() : w.ads->LoadInterstitial();

    if (c.indexWhileSecondLoads >= 0) {
      // Stops as soon as the second request is out and before its answer, the only moment at which
      // the moved index of a rewarded load can be seen.
      ASSERT_TRUE(w.runUntil([&] { return w.requests().size() >= 2; }));
      EXPECT_EQ(index, c.indexWhileSecondLoads);
      EXPECT_FALSE(loaded()) << "the second load has not answered yet";
    }
    w.settleAll();
    EXPECT_EQ(w.requests(), c.requests);
    EXPECT_EQ(index, c.indexAfter);
    EXPECT_EQ(loaded(), c.loaded);
    w.settle(30);
    EXPECT_EQ(w.requests().size(), c.requests.size()) << "nothing more loads until the next load call";

    rewarded ? w.ads->LoadRewardedAd() : w.ads->LoadInterstitial();
    // No frame runs between the call and this check, so the request has to go out within the load
    // call itself.
    ASSERT_EQ(w.requests().size(), c.requests.size() + 1);
    EXPECT_EQ(w.requests().back(), c.nextLoadUses);
  }
}

// The flag holds back showing, not loading: the interstitial loads with either value, and only
// with 1 does it reach the screen and suspend the engine.
TEST(KestroAds, InterstitialsShowOnlyWhileIsShowAdsIsOne) {
  for (int isShowAds : {0, 1}) {
    SCOPED_TRACE(isShowAds);
    ManagerWorld w(makeUnits({UnitSpec("A", I)}), {"A"});
    w.ads->isShowAds = isShowAds;
    w.ads->LoadInterstitial();
    ASSERT_TRUE(w.runUntil([&] { return w.interstitialLoaded(); }));
    EXPECT_TRUE(w.logged("HandleAdLoaded event received"));
    w.ads->ShowInterstitial();
    EXPECT_EQ(w.AdWorld::ads->adOnScreen(), isShowAds == 1);
    EXPECT_EQ(w.engine.suspended(), isShowAds == 1);
    EXPECT_EQ(w.interstitialLoaded(), isShowAds == 0) << "a loaded interstitial stays loaded when not shown";
  }
}

TEST(KestroAds, AnInterstitialThatOpensSendsTheIndexHomeAndReloadsAfterClosing) {
  // A never fills, so the interstitial that loads is B and the index stands at 1 before the show.
  ManagerWorld w(makeUnits({UnitSpec("A", I, 0.0), UnitSpec("B", I)}), {"A", "B"});
  w.ads->LoadInterstitial();
  ASSERT_TRUE(w.runUntil([&] { return w.interstitialLoaded(); }));
  EXPECT_EQ(w.ads->interstitialIndex, 1);
  w.ads->ShowInterstitial();
  w.frame();
  EXPECT_EQ(w.ads->interstitialIndex, 0) << "set at opening";
  w.runSeconds(5.25);
  ASSERT_TRUE(w.AdWorld::ads->closeAd());
  w.frame();
  // A failed, B was shown, and opening B had already reset the index, so the load after closing
  // asks for A again.
  EXPECT_EQ(w.requests(), (std::vector<std::string>{"A", "B", "A"})) << "closing loads a fresh one from the first";
}

TEST(KestroAds, ShowRewardedVideoWithNothingLoadedShowsNothingButSetsTheNextReward) {
  ManagerWorld w(makeUnits({UnitSpec("A", R, 1.0, 0.05)}), {}, {"A"});
  w.ads->ShowRewardedVideo(5);  // no ad object yet
  w.ads->ShowInterstitial();    // nor of this kind
  EXPECT_FALSE(w.AdWorld::ads->adOnScreen());
  w.ads->LoadRewardedAd();
  w.ads->ShowRewardedVideo(5);  // still loading
  EXPECT_FALSE(w.AdWorld::ads->adOnScreen());
  EXPECT_FALSE(w.engine.suspended()) << "the caller goes on at once";
  // The amount is kept although nothing was shown. RequestRewarded below takes no amount, so the 5
  // paid at the end comes from this earlier call.
  EXPECT_EQ(w.ads->rewardedType, 5);

  ASSERT_TRUE(w.runUntil([&] { return w.rewardedLoaded(); }));
  w.ads->RequestRewarded();
  EXPECT_TRUE(w.AdWorld::ads->adOnScreen());
  w.watchRewardedToTheEnd();
  EXPECT_EQ(saveStore().getInt("playerMoney"), 5) << "missing money counts as 0";
}

TEST(KestroAds, RewardsArePaidIntoTheStoredMoney) {
  struct Case {
    const char* name;
    int type;
    int32_t before;
    int32_t after;
  };
  // In the last row the sum would pass the largest int by 3, so the stored money must stop at that
  // limit instead of wrapping to a negative number.
  const Case cases[] = {
      {"a watched ad with 0 changes nothing", 0, 250, 250},
      {"a reward adds to what is stored", 40, 250, 290},
      {"the sum saturates at the largest int", 5, std::numeric_limits<int32_t>::max() - 2,
       std::numeric_limits<int32_t>::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManagerWorld w(makeUnits({UnitSpec("A", R), UnitSpec("B", R), UnitSpec("C", R)}), {}, {"A", "B", "C"});
    saveStore().setInt("playerMoney", c.before);
    w.ads->LoadRewardedAd();
    ASSERT_TRUE(w.runUntil([&] { return w.rewardedLoaded(); }));
    w.ads->ShowRewardedVideo(c.type);
    w.frame();
    EXPECT_TRUE(w.logged("HandleRewardedAdOpening event received"));
    w.ads->rewardedAdIndex = 2;  // as a load behind the ad would have moved it
    // Drops the opening line just checked, so that the comparison below sees only what is logged
    // from here to the end of the ad.
    clearLog();
    w.watchRewardedToTheEnd();
    EXPECT_EQ(saveStore().getInt("playerMoney"), c.after);
    EXPECT_EQ(logLines(), std::vector<std::string>{"2"}) << "the reward logs the current index, and nothing else";
    // Closing a rewarded ad loads from the current index without resetting it: the index was set
    // to 2, so the second request is for C.
    EXPECT_EQ(w.requests(), (std::vector<std::string>{"A", "C"})) << "closing loads a fresh rewarded ad";
  }
}

TEST(KestroAds, AFailedShowIsOnlyLogged) {
  // The unit fills, so the load succeeds and only the show fails, with the message given here.
  ManagerWorld w(makeUnits({UnitSpec("A", R, 1.0, 0.0, "Creative failed to render")}), {}, {"A"});
  w.ads->LoadRewardedAd();
  ASSERT_TRUE(w.runUntil([&] { return w.rewardedLoaded(); }));
  w.ads->ShowRewardedVideo(0);
  w.frame();
  EXPECT_TRUE(w.logged("HandleRewardedAdFailedToShow event received with message: Creative failed to render"));
  EXPECT_FALSE(w.engine.suspended());
  EXPECT_EQ(w.requests().size(), 1u) << "no retry";
}

TEST(KestroAds, AnIndexOutsideItsListIsLoggedAndLoadsNothing) {
  ManagerWorld w(makeUnits({UnitSpec("A", R)}), {}, {"A"});
  // The list holds one identifier, so 0 is its only valid index. For the empty interstitial list
  // even the default 0 is out of range.
  w.ads->rewardedAdIndex = 3;
  w.ads->LoadRewardedAd();
  w.ads->LoadInterstitial();  // an empty list
  EXPECT_TRUE(w.requests().empty());
  EXPECT_TRUE(w.logged("KestroAds: KestroAdsScript.rewardedAdIndex = 3 but AdmobRewarded holds 1 ad unit identifiers; nothing is loaded"));
  EXPECT_TRUE(w.logged("KestroAds: KestroAdsScript.interstitialIndex = 0 but AdmobInterstitial holds 0 ad unit identifiers; nothing is loaded"));
}

// ---------------------------------------------------------------- across scenes

namespace {

// Returns every manager on an active object, so a test can check both that there is just one and
// that it is still the same one.
std::vector<KestroAdsScript*> managers(Engine& engine) {
  std::vector<KestroAdsScript*> all;
  engine.visitActive([&](GameObject& o) {
    if (auto* m = o.getComponent<KestroAdsScript>()) all.push_back(m);
  });
  return all;
}

}  // namespace

TEST(KestroAds, SurvivesSceneLoadsAloneAndLoadsAfreshOnEachFurtherScene) {
  registerAdsTypes();
  std::string error;
  auto content = JsonContent::open(NEARMISS_TEST_FIXTURES "/adsdk", error);
  ASSERT_TRUE(content) << error;
  AdSystemOptions options;
  ASSERT_EQ(readAdSystemOptions(content->settings("ads"), "project.json", content->dir(), options), "");
  TempStore save;
  Engine engine;
  // The engine gets a plain pointer; content is declared before the engine and so is destroyed
  // after it.
  engine.setContent(content.get());
  AdSystem& ads = addAdSystem(engine, options, error);
  ASSERT_EQ(error, "");
  ads.setFrameTimeSource([] { return 0.25f; });  // the frames' own time, also under the ad
  auto run = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      engine.frame(0.25);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };

  ASSERT_TRUE(engine.loadSceneNow("boot"));
  run(5);
  // An ASSERT, because the next line takes the first element.
  ASSERT_EQ(managers(engine).size(), 1u);
  KestroAdsScript* manager = managers(engine)[0];
  EXPECT_TRUE(ads.network().requests().empty()) << "the manager's own scene is not a further one";

  ASSERT_TRUE(engine.loadScene("garage"));
  run(5);
  EXPECT_EQ(engine.activeSceneName(), "garage");
  // Comparing pointers shows that the first manager itself survived, rather than being replaced by
  // an equal one.
  EXPECT_EQ(managers(engine), std::vector<KestroAdsScript*>{manager});
  EXPECT_EQ(ads.network().requests(), (std::vector<std::string>{"reward-a", "inter-a"}));

  ASSERT_TRUE(engine.loadScene("boot"));  // brings a second manager, which removes itself
  run(5);
  EXPECT_EQ(managers(engine), std::vector<KestroAdsScript*>{manager});
  // Finding by name must also give the survivor, not the removed duplicate.
  EXPECT_EQ(engine.find("KestroAds")->getComponent<KestroAdsScript>(), manager);

  // Leaving for a track behind a rewarded ad: the scene loads beneath it.
  manager->ShowRewardedVideo(0);
  ASSERT_TRUE(ads.adOnScreen());
  ASSERT_TRUE(engine.loadScene("1"));
  // The scene change has to complete while the ad keeps the engine suspended.
  run(2);
  EXPECT_EQ(engine.activeSceneName(), "1");
  EXPECT_TRUE(ads.adOnScreen());
  EXPECT_TRUE(engine.suspended());
  run(64);  // 16 s
  EXPECT_TRUE(ads.closeAd());
  run(2);
  EXPECT_FALSE(engine.suspended());
  EXPECT_EQ(managers(engine), std::vector<KestroAdsScript*>{manager});
}

TEST(KestroAds, ContentSetsEveryPublicField) {
  registerAdsTypes();
  registerAdsTypes();  // idempotent
  const Reflection* r = reflectionOf(TypeRegistry::instance().byName("KestroAdsScript"));
  ASSERT_NE(r, nullptr);
  std::vector<std::string> names;
  for (const FieldInfo& f : r->fields) names.push_back(f.name);
  // Order counts as well as names, so adding, dropping or moving a registered field means updating
  // this list.
  EXPECT_EQ(names, (std::vector<std::string>{"AdmobInterstitial", "AdmobRewarded", "isShowAds", "rewardedType",
                                             "rewardedAdIndex", "interstitialIndex"}));
  Engine engine;
  auto& m = engine.createObject("KestroAds")->addComponent<KestroAdsScript>();
  EXPECT_EQ(m.isShowAds, 1);
  EXPECT_EQ(setField(m, "AdmobRewarded", Json::array({"x", "y"})), "");
  EXPECT_EQ(m.AdmobRewarded, (std::vector<std::string>{"x", "y"}));
  // setField returns an empty string on success and an error text otherwise; a string is refused
  // for an integer field.
  EXPECT_NE(setField(m, "isShowAds", "yes"), "");
}
