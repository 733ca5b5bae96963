// The ad network as a browser page runs it, with no thread of its own: loads complete inside
// advance(), on the caller's thread, once their latency has passed.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/adsdk/ad_network.h"

namespace nm {
namespace {

// Fields not set here keep AdUnit's own defaults. The order test needs the default fill rate to
// fill, as it expects the last three loads to be filled.
AdUnit unit(const char* id, AdFormat format, double latency) {
  AdUnit u;
  u.id = id;
  u.format = format;
  u.latencySeconds = latency;
  return u;
}

// Each unit is filed under its own id, the name that load() is later given.
AdUnits units() {
  AdUnits u;
  for (const AdUnit& a : {unit("slow", AdFormat::Interstitial, 0.5), unit("quick", AdFormat::Interstitial, 0.1),
                          unit("reward", AdFormat::Rewarded, 0.1), unit("later", AdFormat::Interstitial, 5.0),
                          unit("soon", AdFormat::Interstitial, 0.02)})
    u.units[a.id] = a;
  return u;
}

// Each completion appends to all three vectors, so index i describes the same load in each. The
// callbacks from on() keep a pointer to this object, which therefore must not move or go away
// while one may still run.
struct Completions {
  std::vector<std::string> order;
  std::vector<AdLoadResult> results;
  std::vector<std::thread::id> threads;
  std::function<void(const AdLoadResult&)> on(std::string name) {
    return [this, name](const AdLoadResult& r) {
      order.push_back(name);
      results.push_back(r);
      threads.push_back(std::this_thread::get_id());
    };
  }
};

TEST(PageAdNetwork, LoadsCompleteInAdvanceInTheOrderTheyFallDue) {
  AdNetworkSettings s;
  s.steppedClock = true;
  AdNetwork net(units(), s);
  Completions c;
  // The calls are deliberately not in due order. The two quick loads fall due together and must
  // keep the order they were asked in, while the unknown unit and the wrong format are refused
  // with no latency to wait for.
  net.load("slow", AdFormat::Interstitial, c.on("slow"));
  net.load("quick", AdFormat::Interstitial, c.on("quick"));
  net.load("quick", AdFormat::Interstitial, c.on("quick again"));
  net.load("nowhere", AdFormat::Interstitial, c.on("unknown"));
  net.load("reward", AdFormat::Interstitial, c.on("wrong format"));
  EXPECT_TRUE(c.order.empty()) << "nothing completes inside load()";

  net.advance(0);
  EXPECT_EQ(c.order, (std::vector<std::string>{"unknown", "wrong format"}));
  net.advance(0.05);
  EXPECT_EQ(c.order.size(), 2u) << "0.05 s is short of the quick unit's 0.1 s";
  // Steps add up on the stepped clock: 0.05 + 0.05 reaches the quick unit's 0.1 s, and the 0.4
  // that follows reaches the slow unit's 0.5 s.
  net.advance(0.05);
  EXPECT_EQ(c.order, (std::vector<std::string>{"unknown", "wrong format", "quick", "quick again"}));
  net.advance(0.4);
  ASSERT_EQ(c.order.size(), 5u);
  EXPECT_EQ(c.order.back(), "slow");

  EXPECT_EQ(c.results[0].error.code, kAdErrorInvalidRequest);
  EXPECT_EQ(c.results[1].error.code, kAdErrorInvalidRequest);
  for (size_t i = 2; i < 5; ++i) EXPECT_TRUE(c.results[i].filled) << c.order[i];
  for (auto id : c.threads) EXPECT_EQ(id, std::this_thread::get_id());
  // Refused requests count as well: three filled and two invalid make five.
  EXPECT_EQ(net.requestCount(), 5u);
}

TEST(PageAdNetwork, WallClockLatencies) {
  AdNetwork net(units(), {});
  Completions c;
  net.load("later", AdFormat::Interstitial, c.on("later"));
  net.load("soon", AdFormat::Interstitial, c.on("soon"));
  net.advance(0);
  EXPECT_TRUE(c.order.empty());
  // With default settings real time counts, so advance(0) can still complete a load. 40 ms is past
  // the 20 ms of "soon" and far short of the 5 s of "later".
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  net.advance(0);
  EXPECT_EQ(c.order, (std::vector<std::string>{"soon"}));
}

TEST(PageAdNetwork, AJobDueAtOnceThatItsJobSchedulesRunsInTheSameAdvance) {
  AdNetworkSettings s;
  s.steppedClock = true;
  AdNetwork net(units(), s);
  std::vector<int> ran;
  // Delays count from the time at which the job runs. At 0.1 s the first inner job is due at once,
  // and the second at 1.1 s, which the later advance(1) reaches.
  net.schedule(0.1, [&] {
    ran.push_back(1);
    net.schedule(0, [&] { ran.push_back(2); });
    net.schedule(1, [&] { ran.push_back(3); });
  });
  net.advance(0.1);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  net.advance(1);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(PageAdNetwork, PendingLoadsAreDroppedWithTheNetwork) {
  bool raised = false;
  {
    AdNetworkSettings s;
    s.steppedClock = true;
    AdNetwork net(units(), s);
    // Due at 0.5 s, but the network is destroyed at 0.1 s. The flag is declared outside the block
    // so that a late call would still have something to write to.
    net.load("slow", AdFormat::Interstitial, [&](const AdLoadResult&) { raised = true; });
    net.advance(0.1);
  }
  EXPECT_FALSE(raised);
}

}  // namespace
}  // namespace nm
