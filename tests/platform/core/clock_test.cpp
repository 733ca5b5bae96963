/*
 * Feeds hand-picked frame lengths to the fixed stepper and the clock, and draws from two equally
 * seeded random sources; each test builds its own objects, so no state passes from one to the
 * next.
 */
#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/core/random.h"

using namespace nm;

namespace {

TEST(FixedStepper, OwesWholeStepsAndCapsCatchUp) {
  struct Case {
    std::vector<double> frames;
    std::vector<int> steps;
  } cases[] = {
      {{0.02, 0.02, 0.02}, {1, 1, 1}},
      {{0.02f, 0.02f, 0.02f}, {1, 1, 1}},  // 0.02 as a float is a hair under 0.02
      {{1.0 / 60, 1.0 / 60, 1.0 / 60, 1.0 / 60, 1.0 / 60, 1.0 / 60, 1.0 / 60}, {0, 1, 1, 1, 1, 1, 0}},  // 1/60 s frames owe 5 steps in 6 frames
      {{0.05, 0.01}, {2, 1}},
      {{5.0, 0.02}, {8, 1}},  // a hitch: capped, and the rest is dropped rather than owed
      {{0.0, -1.0}, {0, 0}},
  };
  for (const Case& c : cases) {
    // Time owed carries from one advance to the next, so each case needs a new stepper.
    FixedStepper s(0.02, 8);
    std::vector<int> got;
    for (double f : c.frames) got.push_back(s.advance(f));
    EXPECT_EQ(got, c.steps);
  }
}

TEST(Clock, TimeScaleScalesTheGameClockOnly) {
  Clock c;
  c.beginFrame(0.1);
  c.setTimeScale(0.5);
  c.beginFrame(0.1);
  c.setTimeScale(-3);
  EXPECT_EQ(c.timeScale(), 0.0f);
  c.beginFrame(0.1);
  // 0.1 at full speed, 0.05 at half, and 0 once the -3 has been clamped to zero.
  EXPECT_NEAR(c.time(), 0.15, 1e-9);
  EXPECT_NEAR(c.realtimeSinceStartup(), 0.3, 1e-9);
  EXPECT_FLOAT_EQ(c.unscaledDeltaTime(), 0.1f);
  c.beginFrame(10.0);
  EXPECT_FLOAT_EQ(c.unscaledDeltaTime(), static_cast<float>(Clock::kMaxFrame)) << "a long frame is capped";
}

TEST(Random, HalfOpenRangeCoversEveryValueAndRepeatsWithTheSeed) {
  Random a(42), b(42);
  int seen[5] = {};
  for (int i = 0; i < 2000; ++i) {
    const int v = a.range(0, 5);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 5);
    ++seen[v];
    ASSERT_EQ(v, b.range(0, 5));
  }
  // 2000 draws over 5 values average 400 each; the seed is fixed, so the counts repeat from run to
  // run.
  for (int n : seen) EXPECT_GT(n, 300);
  EXPECT_EQ(a.range(3, 3), 3) << "an empty range gives its lower end";
  EXPECT_EQ(a.range(-2, -1), -2);
}

}  // namespace
