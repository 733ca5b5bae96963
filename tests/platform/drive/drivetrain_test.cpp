// The engine and the gearbox on their own: the torque curve, the limiter, engine braking, and an
// automatic that shifts cleanly through its gears without hunting.
#include <gtest/gtest.h>

#include "platform/drive/engine_model.h"
#include "platform/drive/gearbox.h"

namespace nm {
namespace {

TEST(EngineModel, CurveLimiterAndEngineBraking) {
  EngineSettings s;
  s.curve = {{1000, 100}, {3000, 200}, {6000, 150}};
  s.idleRpm = 900;
  s.redlineRpm = 6500;
  s.frictionTorque = 30;
  EngineModel e(s);
  struct Case {
    float rpm, throttle, torque;
  } cases[] = {
      {500, 1, 100},     // below the curve it holds its first point (no friction below idle)
      {2000, 1, 150},    // halfway between 100 and 200
      {4500, 1, 175},
      {7000, 1, -30},    // past the red line: no drive, only friction
      {6499, 1, 150},
      {3000, 0, -30},    // throttle shut: engine braking
      {3000, 0.5f, 85},  // half throttle: half the drive, half the friction
      {800, 0, 0},       // at idle the engine does not brake
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rpm << " rpm, throttle " << c.throttle);
    EXPECT_NEAR(e.torque(c.rpm, c.throttle), c.torque, 1e-3f);
  }
  EXPECT_GT(e.peakPowerRpm(), 3000);
  EXPECT_LE(e.peakPowerRpm(), 6500);
}

// The rpm that the wheels impose in the gearbox's current gear at a road speed.
float rpmAt(const Gearbox& g, float speed, float wheelRadius = 0.33f) {
  return std::abs(speed / wheelRadius * g.ratio()) * 60.0f / (2.0f * 3.14159265f);
}

TEST(Gearbox, ShiftsUpAndDownOnceEachWayWithoutHunting) {
  Gearbox g;
  const int top = static_cast<int>(g.settings().ratios.size());
  std::vector<int> gears;
  auto drive = [&](float from, float to) {
    const float dt = 0.02f;
    const int steps = 3000;
    for (int i = 0; i <= steps; ++i) {
      const float v = from + (to - from) * static_cast<float>(i) / steps;
      g.update(dt, rpmAt(g, v), v, to > from, false);
      if (gears.empty() || gears.back() != g.gear()) gears.push_back(g.gear());
    }
  };
  drive(0, 75);  // up to 270 km/h
  ASSERT_EQ(gears.back(), top);
  for (size_t i = 1; i < gears.size(); ++i) EXPECT_EQ(gears[i], gears[i - 1] + 1) << "only upshifts, one at a time";
  gears.clear();
  drive(75, 2);
  EXPECT_EQ(gears.back(), 1);
  for (size_t i = 1; i < gears.size(); ++i) EXPECT_EQ(gears[i], gears[i - 1] - 1) << "only downshifts, one at a time";
}

TEST(Gearbox, ReverseOnlyFromAStandstillWithTheBrakeHeld) {
  Gearbox g;
  g.update(0.02f, 3000, 10.0f, false, true);  // braking at 36 km/h
  EXPECT_EQ(g.gear(), 1);
  for (int i = 0; i < 30; ++i) g.update(0.02f, 900, 0.2f, false, true);  // stopped, brake held
  EXPECT_EQ(g.gear(), -1);
  EXPECT_LT(g.ratio(), 0) << "reverse turns the wheels backwards";
  for (int i = 0; i < 30; ++i) g.update(0.02f, 900, -3.0f, true, false);  // rolling back: no forward yet
  EXPECT_EQ(g.gear(), -1);
  for (int i = 0; i < 30; ++i) g.update(0.02f, 900, -0.3f, true, false);
  EXPECT_EQ(g.gear(), 1);
}

}  // namespace
}  // namespace nm
