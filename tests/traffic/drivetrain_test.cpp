// The physics traffic driver's drivetrain: gearbox, torque curve, engine sound, steering limit,
// tyre friction and the wheel commands, each fed with chosen inputs.
#include <gtest/gtest.h>

#include "platform/audio/audio_source.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/shapes.h"
#include "traffic/car_bot_script.h"
#include "traffic_scene.h"

namespace nm::test {
namespace {

// A car body without gravity (its velocity stays what the test sets), three gears, an engine
// sound and four wheels: the rear pair driven, the front pair steered, all four braked.
struct BotRig {
  TrafficScene s;
  GameObject* car = nullptr;
  Rigidbody* body = nullptr;
  AudioSource* sound = nullptr;
  carBotScript* bot = nullptr;
  WheelCollider* wheels[4] = {};  // front left, front right, rear left, rear right

  BotRig() {
    car = s.object("Bot", {0, 0.6f, 0});
    car->addComponent<BoxCollider>().size = {1.8f, 1, 4.2f};
    body = &car->addComponent<Rigidbody>();
    body->mass = 1200;
    body->useGravity = false;
    sound = &car->addComponent<AudioSource>();
    const Vec3 at[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
    for (int i = 0; i < 4; ++i) {
      GameObject* w = s.object("Wheel" + std::to_string(i), car->position() + at[i], Quat(1, 0, 0, 0), car);
      wheels[i] = &w->addComponent<WheelCollider>();
      wheels[i]->radius = 0.35f;
    }
    bot = &car->addComponent<carBotScript>();
    bot->gearRatio = {12, 8, 5};
    bot->wColDrive = {wheels[2], wheels[3]};
    bot->wColSteer = {wheels[0], wheels[1]};
    bot->wColAll = {wheels[0], wheels[1], wheels[2], wheels[3]};
    // Its creation step has run; its own physics step stays out of the way of the calls below.
    bot->setEnabled(false);
  }
  // The engine rpm that gives `kph` in the current gear (the speed formula run backwards).
  float rpmFor(float kph) const {
    return kph * 1000.0f / (0.35f * 2.0f * 3.14f * 60.0f) * bot->gearRatio[bot->currentGear];
  }
};

TEST(CarBotGearbox, ShiftPointsTorqueCurveAndRevLimit) {
  struct Case {
    const char* what;
    int gear;
    bool canDown;
    float rpm, kph;
    int gearAfter;
    bool neutral;
    float torque;
  };
  const Case cases[] = {
      {"exactly the shift-up point: no shift, outside the band", 0, true, 5000, 20, 0, false, 250},
      {"above it: one gear up, neutral, then the rev limit", 0, true, 5001, 20, 1, true, 0.01f},
      {"above it in top gear: the limiter alone", 2, true, 6000, 20, 2, false, 0.01f},
      {"exactly the shift-down point: no shift", 1, true, 2850, 20, 1, false, 375},
      {"below it: one gear down, neutral, no torque", 1, true, 2849, 20, 0, true, 0.01f},
      // Neutral from the shift up still holds the torque at 0.01; this step's timers end it.
      {"below it but shifting down blocked", 1, false, 2849, 20, 1, false, 0.01f},
      {"below it in first gear", 0, true, 2849, 20, 0, false, 250 + 250 * 2149.0f / 4300},
      {"exactly the band's low end", 0, true, 700, 5, 0, false, 250},
      {"just below the top", 1, true, 4999, 20, 1, false, 250 + 250 * 4299.0f / 4300},
      {"wheels turning backwards: the flat torque", 0, true, -3000, -10, 0, false, 250},
      {"reversing faster than 40 km/h: no torque", 0, true, 3000, -41, 0, false, 0},
      {"reversing at exactly 40 km/h", 0, true, 3000, -40, 0, false, 250 + 250 * 2300.0f / 4300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BotRig r;
    r.s.step();
    carBotScript& b = *r.bot;
    b.currentGear = c.gear;
    if (!c.canDown) {
      // A shift up just now blocks shifting down for a second.
      b.currentGear = c.gear - 1;
      b.engineRPM = 5001;
      b.ShiftGearsAtEngineRPM();
      ASSERT_EQ(b.currentGear, c.gear);
      r.s.step();
    }
    b.engineRPM = c.rpm;
    b.carSpeedKPH = c.kph;
    b.ShiftGearsAtEngineRPM();
    EXPECT_EQ(b.currentGear, c.gearAfter);
    EXPECT_EQ(b.neutral(), c.neutral);
    EXPECT_NEAR(b.engineTorque, c.torque, 1e-3f);
  }
}

TEST(CarBotGearbox, TimersRunStrictlyAndTheLimiterSkipsThem) {
  BotRig r;
  r.s.step();
  carBotScript& b = *r.bot;
  // Two shifts up in consecutive steps are allowed; each blocks shifting down.
  b.engineRPM = 5200;
  b.ShiftGearsAtEngineRPM();
  r.s.step();
  b.engineRPM = 5200;
  b.ShiftGearsAtEngineRPM();
  EXPECT_EQ(b.currentGear, 2);
  EXPECT_FALSE(b.shiftDownAllowed());
  // 0.98 s later still blocked, 1.02 s later free again; neutral ended after 0.01 s.
  r.s.step(49);
  b.engineRPM = 3000;
  b.ShiftGearsAtEngineRPM();
  EXPECT_FALSE(b.shiftDownAllowed());
  EXPECT_FALSE(b.neutral());
  r.s.step(2);
  b.ShiftGearsAtEngineRPM();
  EXPECT_TRUE(b.shiftDownAllowed());

  // A shift down blocks shifting up; in top gear at the limiter the timers are not looked at.
  b.engineRPM = 2000;
  b.ShiftGearsAtEngineRPM();
  EXPECT_EQ(b.currentGear, 1);
  EXPECT_FALSE(b.shiftUpAllowed());
  r.s.step(60);
  b.currentGear = 2;
  b.engineRPM = 6000;
  b.ShiftGearsAtEngineRPM();
  EXPECT_FALSE(b.shiftUpAllowed());
  EXPECT_TRUE(b.neutral());
  b.engineRPM = 3000;
  b.ShiftGearsAtEngineRPM();
  EXPECT_TRUE(b.shiftUpAllowed());
  EXPECT_FALSE(b.neutral());
}

TEST(CarBotGearbox, EngineRpmComesFromTheDrivenWheels) {
  BotRig r;
  r.s.step();
  r.bot->currentGear = 1;
  r.bot->ShiftGears();  // standing wheels
  EXPECT_EQ(r.bot->engineRPM, 0.0f);
}

TEST(CarBotGearbox, EngineSoundPitch) {
  const float cases[][2] = {{699, 0.3f}, {700, 0.14f}, {2500, 0.5f}, {5000, 1},
                            {7000, 1},   {-699, 0.3f}, {-2500, 0.5f}};
  BotRig r;
  r.s.step();
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    r.bot->engineRPM = c[0];
    r.bot->ShiftGearsAtEngineRPM();
    EXPECT_NEAR(r.sound->pitch, c[1], 1e-5f);
  }
}

TEST(CarBotStiffness, SteeringLimitFallsWithSpeed) {
  const float cases[][2] = {{0, 40}, {9.99f, 40}, {10.5f, 36.5f}, {60, 20}, {90, 10}, {-95, 10}, {-30, 30}};
  BotRig r;
  r.s.step();
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    r.bot->engineRPM = r.rpmFor(c[0]);
    r.bot->CalculateStiffness();
    EXPECT_NEAR(r.bot->carSpeedKPH, c[0], 1e-3f);
    EXPECT_NEAR(r.bot->steer, c[1], 1e-3f);
  }
}

TEST(CarBotStiffness, GripFallsWithSpeedAndSlideDownToItsFloors) {
  struct Case {
    const char* what;
    Vec3 velocity;  // local = world: the car faces +z
    float kph, input;
    float sExt, sAsym, fExt, fAsym;
  };
  const Case cases[] = {
      {"standing, no input", {0, 0, 0}, 0, 0, 1500, 750, 2500, 1250},
      {"standing, throttle", {0, 0, 0}, 0, 0.5f, 300, 150, 300, 150},
      {"crawling, no input, 2 m/s forward", {0, 0, 2}, 3, 0, 1500, 750, 298, 149},
      {"10 m/s forward", {0, 0, 10}, 36, 0.5f, 300, 150, 250, 125},
      {"sliding and fast: the floors", {15, 0, 30}, 108, 0.5f, 100, 50, 100, 50},
      {"a little sideways", {5, 0, 0}, 20, 0.5f, 275, 137.5f, 300, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BotRig r;
    r.s.step();
    WheelFrictionCurve untouched{1, 7, 2, 3, 1};
    r.bot->wColAll.clear();
    r.bot->wColSteer = {r.wheels[0]};  // wheel 1 is in neither list
    r.wheels[1]->forwardFriction = untouched;
    r.wheels[1]->sidewaysFriction = untouched;
    r.body->setVelocity(c.velocity);
    r.bot->engineRPM = r.rpmFor(c.kph);
    r.bot->inputTorque = c.input;
    r.bot->CalculateStiffness();
    EXPECT_NEAR(r.bot->sqrVelx, c.velocity.x * c.velocity.x, 1e-3f);
    EXPECT_NEAR(r.bot->sqrvelz, c.velocity.z * c.velocity.z, 1e-3f);
    for (WheelCollider* w : {r.wheels[0], r.wheels[2], r.wheels[3]}) {
      EXPECT_NEAR(w->sidewaysFriction.extremumValue, c.sExt, 1e-3f);
      EXPECT_NEAR(w->sidewaysFriction.asymptoteValue, c.sAsym, 1e-3f);
      EXPECT_NEAR(w->forwardFriction.extremumValue, c.fExt, 1e-3f);
      EXPECT_NEAR(w->forwardFriction.asymptoteValue, c.fAsym, 1e-3f);
      EXPECT_EQ(w->forwardFriction.extremumSlip, 1);
      EXPECT_EQ(w->forwardFriction.asymptoteSlip, 2);
      EXPECT_FLOAT_EQ(w->forwardFriction.stiffness, 0.99f);
      EXPECT_EQ(w->sidewaysFriction.stiffness, 1);
    }
    EXPECT_EQ(r.wheels[1]->forwardFriction, untouched);
    EXPECT_EQ(r.wheels[1]->sidewaysFriction, untouched);
  }
}

TEST(CarBotWheels, ThrottleAndBrakeRules) {
  struct Case {
    const char* what;
    float input, kph;
    float drivenMotor, drivenBrake, steeredMotor, steeredBrake;
  };
  // engineTorque 300 in gear 0 (ratio 12) over two driven wheels: 1800 N m per unit of input.
  const Case cases[] = {
      {"braking while rolling forwards", -1, 10, 0, 5000, 0, 5000},
      {"half braking while rolling forwards", -0.5f, 10, 0, 2500, 0, 2500},
      {"reverse once standing: brakes off, driven wheels push back", -1, 0, -1800, 0, 0, 0},
      {"throttle while rolling backwards: brakes", 0.5f, -5, 0, 2500, 0, 2500},
      {"throttle forwards", 0.5f, 5, 900, 0, 0, 0},
      {"coasting", 0, 30, 0, 50, 0, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BotRig r;
    r.s.step();
    r.bot->engineTorque = 300;
    r.bot->steer = 30;
    r.bot->inputSteer = 0.5f;
    r.bot->inputTorque = c.input;
    r.bot->carSpeedKPH = c.kph;
    r.bot->SetValuesToColliders();
    EXPECT_NEAR(r.wheels[2]->motorTorque, c.drivenMotor, 1e-2f);
    EXPECT_NEAR(r.wheels[2]->brakeTorque, c.drivenBrake, 1e-2f);
    EXPECT_NEAR(r.wheels[0]->motorTorque, c.steeredMotor, 1e-2f);
    EXPECT_NEAR(r.wheels[0]->brakeTorque, c.steeredBrake, 1e-2f);
    EXPECT_FLOAT_EQ(r.wheels[0]->steerAngle, 15);
    EXPECT_FLOAT_EQ(r.wheels[3]->steerAngle, 0);
  }
}

TEST(CarBotWheels, ADeadCarKeepsItsLastCommands) {
  BotRig r;
  r.s.step();
  r.bot->engineTorque = 300;
  r.bot->steer = 30;
  r.bot->inputSteer = 1;
  r.bot->inputTorque = 0.5f;
  r.bot->SetValuesToColliders();
  r.bot->hitPoints = -0.5f;
  r.bot->ifAlife();
  EXPECT_FALSE(r.bot->isAlife);
  EXPECT_EQ(r.bot->hitPoints, -1);
  r.bot->inputSteer = -1;
  r.bot->inputTorque = -1;
  r.bot->SetValuesToColliders();
  EXPECT_FLOAT_EQ(r.wheels[0]->steerAngle, 30);
  EXPECT_NEAR(r.wheels[2]->motorTorque, 900, 1e-2f);
  EXPECT_EQ(r.wheels[2]->brakeTorque, 0);
  // Only below zero does a car die.
  BotRig alive;
  alive.bot->hitPoints = 0;
  alive.bot->ifAlife();
  EXPECT_TRUE(alive.bot->isAlife);
}

// A driven wheel spinning past the engine's limit in its gear is held by the over-rev brake,
// unless the throttle and brake rules for all wheels replace it.
TEST(CarBotWheels, OverRevBrakeHoldsOnlyWheelsOutsideTheBrakeList) {
  BotRig r;
  r.s.staticBox("Ground", {0, -0.5f, 0}, {10, 1, 2000});
  r.body->isKinematic = true;
  r.bot->gearRatio = {20};  // over-rev above 5000 / 20 + 500 = 750 rpm, about 27.5 m/s
  r.bot->wColAll = {r.wheels[0], r.wheels[1], r.wheels[2]};
  // Rolled along the ground at 30 m/s, the wheels turn with it.
  struct Roll : Component {
    void fixedUpdate() override { gameObject().translate({0, 0, 0.6f}, Space::World); }
  };
  r.car->addComponent<Roll>();
  r.car->setPosition({0, 0.55f, -900});
  r.s.step(40);
  ASSERT_GT(r.wheels[3]->rpm(), 760);
  r.bot->engineTorque = 300;
  r.bot->inputTorque = 0;
  r.bot->SetValuesToColliders();
  EXPECT_EQ(r.wheels[3]->brakeTorque, 1000);
  EXPECT_EQ(r.wheels[2]->brakeTorque, 50);
}

TEST(CarBotPoV, TurnsRoundWhileReversing) {
  BotRig r;
  GameObject* pov = r.s.object("PoV", {0, 1, 0}, Quat(1, 0, 0, 0), r.car);
  r.bot->PoV = pov;
  const float cases[][2] = {{-1, 180}, {0, 0}, {20, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    r.bot->carSpeedKPH = c[0];
    r.bot->SetPoVOrientation();
    EXPECT_NEAR(pov->localEulerAngles().y, c[1], 1e-3f);
    EXPECT_NEAR(pov->localEulerAngles().x, 0, 1e-3f);
  }
}

}  // namespace
}  // namespace nm::test
