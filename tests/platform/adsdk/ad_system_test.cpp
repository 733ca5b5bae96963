/*
 * Drives ad objects, the ad system and the ad network together by running engine frames in an
 * AdWorld. A typical test hooks an ad's events up to a Recorded, loads, runs frames until the
 * result arrives, shows the ad, and then lets frame time pass until it may be closed. Event lists
 * are mostly compared whole, so a repeated, missing or misplaced event fails as well. Handlers run
 * in frames, not inside loadAd(), which is why the tests run a frame before they look for the
 * effect of a call.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ad_test_world.h"
#include "platform/adsdk/full_screen_ad.h"
#include "platform/core/log.h"

using namespace nm;
using nm::test::AdWorld;
using nm::test::makeUnits;

namespace {

// Marks the span of a frame in which systems and components run, from before the ad system's
// beginFrame to after the end of the frame.
struct FrameSpan : System {
  bool inFrame = false;
  // A lower order begins earlier. This one has to come before the ad system, or a handler run from
  // its beginFrame would find inFrame still false.
  int order() const override { return -2000; }
  void beginFrame() override { inFrame = true; }
  void endFrame() override { inFrame = false; }
};

// Counts the steps the game gets, to see that none run beneath an ad.
struct StepCounter : Component {
  int updates = 0, starts = 0;
  void start() override { ++starts; }
  void update() override { ++updates; }
};

// The events are kept in the order they were raised, while the error and the reward hold only the
// latest one.
struct Recorded {
  std::vector<std::string> events;
  AdError lastError;
  AdReward lastReward;
};

// The handlers hold a reference to `r`, so it must outlive the ad and also a show that goes on
// after the ad object is gone. The reward handler sits behind `if constexpr` so that the template
// also compiles for ads that have no such event.
template <class Ad>
void record(Ad& ad, Recorded& r) {
  ad.onAdLoaded().add([&r] { r.events.push_back("loaded"); });
  ad.onAdFailedToLoad().add([&r](const AdError& e) {
    r.events.push_back("failedToLoad");
    r.lastError = e;
  });
  ad.onAdOpening().add([&r] { r.events.push_back("opening"); });
  ad.onAdFailedToShow().add([&r](const AdError& e) {
    r.events.push_back("failedToShow");
    r.lastError = e;
  });
  ad.onAdClosed().add([&r] { r.events.push_back("closed"); });
  if constexpr (std::is_same_v<Ad, RewardedAd>)
    ad.onUserEarnedReward().add([&r](const AdReward& w) {
      r.events.push_back("reward");
      r.lastReward = w;
    });
}

// Taken from the layout at the time of the call, so that the tests hold no screen positions of
// their own for the button.
Vec2 closeButtonCentre(const AdWorld& w) {
  const Rect r = w.ads->layout().closeButton;
  return {r.x + r.width / 2, r.y + r.height / 2};
}

}  // namespace

TEST(AdSystem, ANetworkEventRunsItsHandlerOnTheMainThreadInsideAFrame) {
  AdWorld w(makeUnits({{"r", AdFormat::Rewarded, 1.0, 0.01}}));
  auto span = std::make_unique<FrameSpan>();
  // The engine takes ownership of the system. The plain pointer stays good for as long as the
  // world `w` lives.
  FrameSpan* frame = span.get();
  w.engine.addSystem(std::move(span));
  const std::thread::id mainThread = std::this_thread::get_id();

  // The raw result is raised on the network's own thread...
  std::atomic<bool> raisedOffMain{false};
  // Written last in the callback, so once the main thread sees it true, raisedOffMain already
  // holds its final value. Both are atomic because the network's thread writes them while this one
  // polls.
  std::atomic<bool> raised{false};
  w.ads->network().load("r", AdFormat::Rewarded, [&](const AdLoadResult&) {
    raisedOffMain = std::this_thread::get_id() != mainThread &&
                    std::this_thread::get_id() == w.ads->network().threadId();
    raised = true;
  });
  ASSERT_TRUE(w.runUntil([&] { return raised.load(); }));
  EXPECT_TRUE(raisedOffMain);

  // ...and the ad object's handler runs on the main thread, within a frame.
  RewardedAd ad("r");
  // These need no atomics, unlike the flags above: the handler is expected on the same thread that
  // reads them.
  int calls = 0;
  bool onMain = false, inFrame = false;
  ad.onAdLoaded().add([&] {
    ++calls;
    onMain = std::this_thread::get_id() == mainThread;
    inFrame = frame->inFrame;
  });
  ad.loadAd(AdRequest::defaults());
  EXPECT_EQ(calls, 0) << "never inside loadAd()";
  ASSERT_TRUE(w.runUntil([&] { return calls > 0; }));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(onMain);
  EXPECT_TRUE(inFrame);
  EXPECT_TRUE(ad.isLoaded());
}

TEST(AdSystem, LoadOutcomes) {
  struct Case {
    const char* name;
    AdNetworkSettings settings;
    const char* unit;
    AdFormat format;
    bool fills;
    int code;
    const char* messagePart;
  };
  // The first value turns ads on or off, and the second makes loads fill at once.
  const AdNetworkSettings on{}, off{false, false}, atOnce{true, true};
  const Case cases[] = {
      {"fills", on, "always", AdFormat::Rewarded, true, 0, ""},
      {"no fill", on, "never", AdFormat::Rewarded, false, kAdErrorNoFill, "No fill"},
      {"unknown unit", on, "nowhere", AdFormat::Rewarded, false, kAdErrorInvalidRequest, "\"nowhere\" is not configured"},
      {"wrong format", on, "inter", AdFormat::Rewarded, false, kAdErrorInvalidRequest, "serves interstitial ads"},
      {"ads turned off", off, "always", AdFormat::Rewarded, false, kAdErrorInvalidRequest, "turned off"},
      {"fill at once beats fill rate and latency", atOnce, "slowNever", AdFormat::Rewarded, true, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // "slowNever" would answer after 30 s, and then with no fill. runUntil gives up after 3000
    // frames with 1 ms sleeps, normally far sooner, so the case passes only if both its latency
    // and its fill rate are passed over.
    AdWorld w(makeUnits({{"always", AdFormat::Rewarded},
                         {"never", AdFormat::Rewarded, 0.0},
                         {"slowNever", AdFormat::Rewarded, 0.0, 30.0},
                         {"inter", AdFormat::Interstitial}}),
              c.settings);
    RewardedAd ad(c.unit);
    Recorded r;
    record(ad, r);
    ad.loadAd(AdRequest::defaults());
    ASSERT_TRUE(w.runUntil([&] { return !r.events.empty(); }));
    // A few more frames give a second, unwanted event the chance to turn up before the list is
    // compared.
    w.settle(5);
    EXPECT_EQ(r.events, std::vector<std::string>{c.fills ? "loaded" : "failedToLoad"});
    EXPECT_EQ(ad.isLoaded(), c.fills);
    if (!c.fills) {
      EXPECT_EQ(r.lastError.code, c.code);
      EXPECT_NE(r.lastError.message.find(c.messagePart), std::string::npos) << r.lastError.message;
    }
  }
}

TEST(AdSystem, ASteppedClockCountsLatencyInFramesWhateverTheMachinesSpeed) {
  AdNetworkSettings stepped;
  stepped.steppedClock = true;
  AdWorld w(makeUnits({{"slow", AdFormat::Rewarded, 1.0, 0.5}}), stepped);
  RewardedAd ad("slow");
  Recorded r;
  record(ad, r);
  ad.loadAd(AdRequest::defaults());
  // Frames of 0.1 s, each far faster than real time, and a pause in real time that a wall clock
  // would count: the load still lands in the frame its latency of frame time says.
  int landed = -1;
  for (int i = 0; i < 20 && landed < 0; ++i) {
    // By now two frames, 0.2 s, have gone by. The 700 ms pause is longer than the whole 0.5 s
    // latency, so a network that counted real time would land the load about here and not at index
    // 4.
    if (i == 2) std::this_thread::sleep_for(std::chrono::milliseconds(700));
    w.frame(0.1);
    if (!r.events.empty()) landed = i;
  }
  // Asked for at time 0 and due 0.5 s later: the fifth frame of 0.1 s (index 4) raises it.
  EXPECT_EQ(landed, 4);
  EXPECT_EQ(r.events, std::vector<std::string>{"loaded"});
}

TEST(AdSystem, OnlyTheNewestLoadOfALiveAdReports) {
  AdWorld w(makeUnits({{"r", AdFormat::Rewarded, 1.0, 0.02}, {"gone", AdFormat::Rewarded, 1.0, 0.0}}));
  Recorded dropped;
  {
    // The inner scope destroys the ad with its load still in flight, while `dropped` lives on to
    // show whether any handler was called.
    RewardedAd ad("gone");
    record(ad, dropped);
    ad.loadAd(AdRequest::defaults());
  }  // dropped while loading
  RewardedAd ad("r");
  Recorded r;
  record(ad, r);
  ad.loadAd(AdRequest::defaults());
  ad.loadAd(AdRequest::defaults());  // supersedes the first
  // Three requests are the dropped one, the superseded one and the newest. Waiting for all of them
  // makes sure the stale loads really reached the network, and settle() then leaves time for their
  // answers.
  ASSERT_TRUE(w.runUntil([&] { return w.ads->network().requestCount() == 3 && !r.events.empty(); }));
  w.settle();
  EXPECT_EQ(r.events, std::vector<std::string>{"loaded"});
  EXPECT_TRUE(dropped.events.empty()) << "a dropped ad's result reaches no handler";
}

TEST(AdSystem, InterstitialPausesTheGameAndClosesOnlyAfterFiveSecondsOnItsButton) {
  AdWorld w(makeUnits({{"i", AdFormat::Interstitial}}));
  StepCounter& steps = w.engine.createObject("Game")->addComponent<StepCounter>();
  InterstitialAd ad("i");
  Recorded r;
  record(ad, r);
  ad.loadAd(AdRequest::defaults());
  ASSERT_TRUE(w.runUntil([&] { return ad.isLoaded(); }));
  w.engine.clock().setTimeScale(1);
  // Game time and the step count are noted before the show, to be compared once more than five
  // seconds of ad have passed.
  const double gameTime = w.engine.clock().time();
  const int updates = steps.updates;

  ad.show();
  EXPECT_TRUE(w.engine.suspended()) << "the game stops beneath the ad at once";
  EXPECT_TRUE(w.ads->adOnScreen());
  EXPECT_FALSE(ad.isLoaded()) << "one show per load";
  w.frame();
  EXPECT_EQ(r.events, (std::vector<std::string>{"loaded", "opening"}));

  // Frames of 0.25 s make up the 4.5 s. The 0.75 s further on takes the total to about 5.25 s,
  // just past the limit.
  w.runSeconds(4.5);
  EXPECT_FALSE(w.ads->view().canClose);
  // The return value says that the ad took the press, not that it closed: it is true here though
  // the button does nothing yet.
  EXPECT_TRUE(w.ads->pointerPressed(closeButtonCentre(w))) << "the ad takes every press";
  EXPECT_FALSE(w.ads->closeAd());
  EXPECT_TRUE(w.ads->adOnScreen()) << "not before 5 s";

  w.runSeconds(0.75);
  EXPECT_TRUE(w.ads->view().canClose);
  EXPECT_TRUE(w.ads->pointerPressed({10, w.engine.screenHeight() - 10.0f}));
  EXPECT_TRUE(w.ads->adOnScreen()) << "a press beside the close button does not close";
  EXPECT_EQ(steps.updates, updates) << "no game steps ran under the ad";
  EXPECT_DOUBLE_EQ(w.engine.clock().time(), gameTime) << "the game clock stood still";

  EXPECT_TRUE(w.ads->pointerPressed(closeButtonCentre(w)));
  EXPECT_FALSE(w.ads->adOnScreen());
  EXPECT_FALSE(w.engine.suspended());
  w.frame();
  EXPECT_EQ(r.events, (std::vector<std::string>{"loaded", "opening", "closed"}));
  EXPECT_GT(steps.updates, updates) << "the game runs again";

  // The one load was used up by the first show, so this one must fail, and it must not leave the
  // engine suspended.
  ad.show();  // shown already
  w.frame();
  EXPECT_EQ(r.events.back(), "failedToShow");
  EXPECT_EQ(r.lastError.code, kAdErrorNotReady);
  EXPECT_FALSE(w.engine.suspended());
}

TEST(AdSystem, RewardedAdCountsDownFifteenSecondsThenRewardsThenMayClose) {
  AdWorld w(makeUnits({{"r", AdFormat::Rewarded}}));
  RewardedAd ad("r");
  Recorded r;
  record(ad, r);
  ad.loadAd(AdRequest::defaults());
  ASSERT_TRUE(w.runUntil([&] { return ad.isLoaded(); }));
  ad.show();
  // 59 frames of 0.25 s leave 0.25 s of the 15 s countdown. The next 0.5 s carries it past the
  // end, where the reward is due.
  w.runSeconds(14.75);
  EXPECT_EQ(r.events, (std::vector<std::string>{"loaded", "opening"}));
  EXPECT_FALSE(w.ads->closeAd()) << "no closing during the countdown";
  EXPECT_NEAR(w.ads->view().secondsLeft, 0.25f, 1e-3f);
  w.runSeconds(0.5);
  EXPECT_EQ(r.events, (std::vector<std::string>{"loaded", "opening", "reward"}));
  EXPECT_EQ(r.lastReward.type, "dollars");
  EXPECT_DOUBLE_EQ(r.lastReward.amount, 100);
  // Twenty more frames with the ad still up would expose a reward that is given again on every
  // frame after the countdown.
  w.runSeconds(5);
  EXPECT_EQ(std::count(r.events.begin(), r.events.end(), "reward"), 1) << "rewarded once";
  EXPECT_TRUE(w.ads->closeAd());
  w.frame();
  EXPECT_EQ(r.events.back(), "closed");
}

TEST(AdSystem, AnAdDroppedByItsOwnerMidShowStillRewardsAndCloses) {
  AdWorld w(makeUnits({{"r", AdFormat::Rewarded}}));
  Recorded r;
  auto ad = std::make_unique<RewardedAd>("r");
  record(*ad, r);
  ad->loadAd(AdRequest::defaults());
  ASSERT_TRUE(w.runUntil([&] { return ad->isLoaded(); }));
  ad->show();
  // No frame runs between show() and this reset, so what happens from here on must reach the
  // handlers without the owner's object. Whatever the show needs has to be kept alive by something
  // other than that object.
  ad.reset();
  w.runSeconds(15.5);
  ASSERT_TRUE(w.ads->closeAd());
  w.frame();
  EXPECT_EQ(r.events, (std::vector<std::string>{"loaded", "opening", "reward", "closed"}));
}

TEST(AdSystem, ShowFailuresLeaveTheGameRunning) {
  // The last value for "bad" is its show error: the unit loads like the others and fails only when
  // shown.
  AdWorld w(makeUnits({{"r", AdFormat::Rewarded}, {"r2", AdFormat::Rewarded}, {"bad", AdFormat::Rewarded, 1.0, 0.0, "Creative failed to render"}}));
  RewardedAd bad("bad"), first("r"), second("r2");
  Recorded rb, r1, r2;
  record(bad, rb);
  record(first, r1);
  record(second, r2);
  for (RewardedAd* a : {&bad, &first, &second}) a->loadAd(AdRequest::defaults());
  ASSERT_TRUE(w.runUntil([&] { return bad.isLoaded() && first.isLoaded() && second.isLoaded(); }));

  // The failed show comes first and must not hold the screen, or `first` could not open. `second`
  // is then refused because `first` is up, although it is loaded itself.
  bad.show();
  EXPECT_FALSE(w.engine.suspended());
  first.show();
  second.show();  // while the first is up
  w.frame();
  EXPECT_EQ(rb.events.back(), "failedToShow");
  EXPECT_EQ(rb.lastError.message, "Creative failed to render");
  EXPECT_EQ(r1.events.back(), "opening");
  EXPECT_EQ(r2.events.back(), "failedToShow");
  EXPECT_EQ(r2.lastError.code, kAdErrorAlreadyShowing);
}

TEST(AdSystem, InitialisationCompletesOnTheMainThread) {
  AdWorld w(makeUnits({}), AdNetworkSettings{false, false});
  bool done = false;
  AdInitStatus status;
  // Turning ads off is not an error here: the callback still comes, after the call has returned,
  // and reports adsEnabled as false.
  initializeAds([&](const AdInitStatus& s) {
    done = true;
    status = s;
  });
  EXPECT_FALSE(done);
  ASSERT_TRUE(w.runUntil([&] { return done; }));
  EXPECT_FALSE(status.adsEnabled);
}

TEST(AdSystem, WithoutAnAdSystemAdsLogAndDoNothing) {
  Engine engine;
  setLogToStderr(false);
  // Emptied so that the count below covers only this test. Two loads and a show then have to share
  // one line.
  clearLog();
  RewardedAd ad("r");
  ad.loadAd(AdRequest::defaults());
  ad.loadAd(AdRequest::defaults());
  ad.show();
  engine.frame(0.02);
  // Restored before the assertions, since a failing ASSERT leaves the test at once and would keep
  // later tests silent.
  setLogToStderr(true);
  ASSERT_EQ(logLines().size(), 1u) << "logged once";
  EXPECT_NE(logLines()[0].find("no ad system"), std::string::npos);
  EXPECT_FALSE(ad.isLoaded());
  EXPECT_FALSE(engine.suspended());
}
