// The follow camera: its damped yaw along the shorter arc, where it settles, and the target it
// takes at its start step.
#include <gtest/gtest.h>

#include "camera/follow_target_car.h"
#include "camera/register_camera.h"
#include "platform/core/engine.h"

using namespace nm;

namespace {

// Places a car and a camera, runs one or more frames and compares the yaw, position and aim of
// followTargetCar with worked values. The rig assigns the target before any frame has run, because
// the component takes it once, in its start step. The tests set both poses before the first frame
// too, so the damping starts from known angles. Each test picks its frame length, since that
// decides how far the yaw turns.
struct Rig {
  Engine engine;
  GameObject* car;
  GameObject* cam;
  followTargetCar* follow;
  explicit Rig(bool withTarget = true) {
    registerCameraTypes();
    car = engine.createObject("Car");
    cam = engine.createObject("Camera");
    follow = &cam->addComponent<followTargetCar>();
    if (withTarget) follow->target = car;
  }
  // One frame of `dt` seconds: damping 3/s times dt is the turn factor.
  void frame(double dt) { engine.frame(dt); }
};

void expectNear(Vec3 a, Vec3 b) { EXPECT_LT(glm::length(a - b), 1e-3f) << a.x << " " << a.y << " " << a.z; }

TEST(FollowTargetCar, TurnsAlongTheShorterArc) {
  // The turn factor is 3 times dt, cut at 1. From 350 toward 10 the short way is +20: one second
  // turns all of it, giving 370, and a sixth of a second turns half, giving 360. A dt of 2 would
  // give factor 6, but the yaw still stops at 100.
  struct Case {
    const char* label;
    float cameraYaw, carYaw;
    double dt;
    float yaw;  // unwrapped, as the damping leaves it
  } cases[] = {
      {"350 toward 10 turns +20 through 0", 350, 10, 1.0, 370},
      {"half way, 350 toward 10", 350, 10, 1.0 / 6, 360},
      {"10 toward 350 turns -20", 10, 350, 1.0, -10},
      {"180 apart turns positive", 0, 180, 1.0 / 6, 90},
      {"a long frame jumps to the wanted yaw", 30, 100, 2.0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Rig r;
    r.car->setEulerAngles({0, c.carYaw, 0});
    r.cam->setEulerAngles({0, c.cameraYaw, 0});
    r.frame(c.dt);
    EXPECT_NEAR(r.follow->currentYaw(), c.yaw, 1e-3f);
    EXPECT_NEAR(r.follow->wantedYaw(), c.carYaw, 1e-3f);
    // Both sides are wrapped because currentYaw may be 370 where the object's own angle reads 10.
    EXPECT_NEAR(wrap360(r.cam->eulerAngles().y), wrap360(c.yaw), 1e-2f);
  }
}

TEST(FollowTargetCar, SettlesBehindOrInFrontOfTheCar) {
  struct Case {
    const char* label;
    float yawAngle;
    float carYaw;
    Vec3 at;
  } cases[] = {
      {"defaults: 10 m behind, 2.5 m up", 0, 0, {0, 2.5f, -10}},
      {"yawAngle 180: in front, facing back", 180, 0, {0, 2.5f, 10}},
      {"a car facing +x", 0, 90, {-10, 2.5f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Rig r;
    r.follow->yawAngle = c.yawAngle;
    r.car->setEulerAngles({0, c.carYaw, 0});
    // Starts at the wanted yaw, so no turning is left and one short frame already gives the
    // settled place.
    r.cam->setEulerAngles({0, c.carYaw + c.yawAngle, 0});
    r.frame(0.02);
    expectNear(r.cam->position(), c.at);
    // It aims at the car's origin: height + pitchAngle = 0.
    expectNear(glm::normalize(r.cam->forward()), glm::normalize(Vec3(0) - c.at));
  }
}

TEST(FollowTargetCar, PitchAndRollOfTheCarNeverReachTheCamera) {
  Rig r;
  r.car->setPosition({5, 1, 5});
  r.car->setEulerAngles({20, 0, 35});
  r.frame(0.02);
  // Only the car's position and yaw count: 1 + 2.5 up and 5 - 10 behind.
  expectNear(r.cam->position(), {5, 3.5f, -5});
  EXPECT_NEAR(r.cam->eulerAngles().z, 0, 1e-3f);
}

TEST(FollowTargetCar, TakesItsTargetOnceAtTheStart) {
  {
    SCOPED_TRACE("no target: the camera stays");
    Rig r(false);
    r.cam->setPosition({1, 2, 3});
    r.frame(0.02);
    expectNear(r.cam->position(), {1, 2, 3});
  }
  {
    SCOPED_TRACE("a target given after the start is not followed");
    Rig r(false);
    r.cam->setPosition({1, 2, 3});
    r.frame(0.02);
    r.follow->target = r.car;
    r.frame(0.02);
    EXPECT_EQ(r.follow->followed(), nullptr);
    expectNear(r.cam->position(), {1, 2, 3});
  }
  {
    SCOPED_TRACE("a destroyed target leaves the camera where it is");
    Rig r;
    r.frame(0.02);
    const Vec3 was = r.cam->position();
    r.engine.destroy(r.car);
    // Two frames, so a camera that moved only in the second would be caught as well.
    r.frame(0.02);
    r.frame(0.02);
    expectNear(r.cam->position(), was);
  }
}

TEST(FollowTargetCar, ClampAngleWrapsOnceThenClamps) {
  // A single wrap, then the limits: -400 becomes -40, while -800 becomes -440 and is cut to -360.
  struct Case {
    float angle, min, max, result;
  } cases[] = {{-400, -360, 360, -40}, {725, 0, 360, 360}, {-800, -360, 360, -360}, {30, 0, 20, 20}, {45, 0, 90, 45}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    EXPECT_FLOAT_EQ(followTargetCar::ClampAngle(c.angle, c.min, c.max), c.result);
  }
}

}  // namespace
