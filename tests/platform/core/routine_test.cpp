/*
 * Checks when routines run and what ends them. Waiter's coroutines write to a log owned by the
 * test, and the test steps the engine by hand with fixed frame times, so the log shows at which
 * frame each routine resumed.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"

using namespace nm;

namespace {

struct Waiter : Component {
  std::vector<std::string>* log;
  explicit Waiter(std::vector<std::string>* l) : log(l) {}
  Routine waitOneSecond() {
    log->push_back("before");
    co_await WaitForSeconds{1.0f};
    log->push_back("after");
  }
  Routine everyFrame(int n) {
    for (int i = 0; i < n; ++i) {
      log->push_back("tick" + std::to_string(i));
      co_await NextFrame{};
    }
  }
};

TEST(Routines, AOneSecondWaitStretchesAcrossAPause) {
  // Declared before the engine, so the log outlives the components that point to it.
  std::vector<std::string> log;
  Engine engine;
  auto& w = engine.createObject("W")->addComponent<Waiter>(&log);
  w.startRoutine(w.waitOneSecond());
  EXPECT_EQ(log, (std::vector<std::string>{"before"})) << "runs to its first wait at once";
  for (int i = 0; i < 25; ++i) engine.frame(0.02);  // 0.5 s
  engine.clock().setTimeScale(0);
  for (int i = 0; i < 200; ++i) engine.frame(0.02);  // 4 s of real time, none of game time
  EXPECT_EQ(log.size(), 1u) << "paused: still waiting";
  engine.clock().setTimeScale(1);
  for (int i = 0; i < 24; ++i) engine.frame(0.02);  // 0.98 s of game time in all
  EXPECT_EQ(log.size(), 1u);
  // The first of these frames brings game time to about 1.00 s; the second leaves room for
  // rounding in the summed steps.
  engine.frame(0.02);
  engine.frame(0.02);
  EXPECT_EQ(log, (std::vector<std::string>{"before", "after"}));
}

TEST(Routines, ResumeOncePerFrameAndStopWithTheirObject) {
  std::vector<std::string> log;
  Engine engine;
  GameObject* o = engine.createObject("W");
  auto& w = o->addComponent<Waiter>(&log);
  w.startRoutine(w.everyFrame(10));
  engine.frame(0.016);
  engine.frame(0.016);
  // tick0 comes from startRoutine itself, the other two from one resume per frame.
  EXPECT_EQ(log, (std::vector<std::string>{"tick0", "tick1", "tick2"}));
  o->setActive(false);
  o->setActive(true);
  engine.frame(0.016);
  EXPECT_EQ(log.size(), 3u) << "deactivating the object stops its routines";
  // Writes a fourth entry at once, so a size of 4 below means no resume followed.
  w.startRoutine(w.everyFrame(10));
  engine.destroy(o);
  engine.frame(0.016);
  engine.frame(0.016);
  EXPECT_EQ(log.size(), 4u) << "destroying the owner stops its routines";
}

}  // namespace
