#include <gtest/gtest.h>

#include <cmath>

#include "drive_scene.h"
#include "platform/drive/chase_camera.h"
#include "platform/render/camera.h"

namespace nm::test {
namespace {

struct ChaseTest : ::testing::Test {
  DriveScene s;
  CarController* car = nullptr;
  ChaseCamera* chase = nullptr;
  Camera* cam = nullptr;

  void SetUp() override {
    s.road();
    car = s.car({0, 0.25f, 0});
    GameObject* o = s.engine.createObject("MavikCamera");
    o->setTag("MainCamera");
    cam = &o->addComponent<Camera>();
    chase = &o->addComponent<ChaseCamera>();
    chase->setTarget(car);
    s.simulate(0.5);
  }
  GameObject& me() const { return chase->gameObject(); }
  // How squarely the camera looks at a point (1: dead centre).
  float aim(Vec3 p) const { return glm::dot(me().forward(), glm::normalize(p - me().position())); }
};

TEST_F(ChaseTest, FollowsBehindAndAboveLookingAtTheCarAndWidensWithSpeed) {
  const float restFov = cam->fieldOfView;
  s.input->setAxis("Vertical", 1);
  float nearest = 1e9f, farthest = 0, worstAim = 1;
  s.hook->each = [&] {
    const Vec3 c = car->gameObject().position();
    const float d = glm::distance(me().position(), c);
    nearest = std::min(nearest, d);
    farthest = std::max(farthest, d);
    worstAim = std::min(worstAim, aim(c));
    EXPECT_LT(me().position().z, c.z);
  };
  s.simulate(15);
  EXPECT_GT(car->speed(), 120);
  EXPECT_GT(nearest, 3.0f);
  // It keeps its distance whatever the speed: no trailing further behind as the car speeds up.
  const float bound = std::hypot(chase->distance + chase->speedPullBack, chase->height) + 1.0f;
  EXPECT_LT(farthest, bound);
  EXPECT_GT(worstAim, 0.95f);
  EXPECT_GT(me().position().y, car->gameObject().position().y + 1.0f);
  EXPECT_GT(cam->fieldOfView, restFov + 5);
  EXPECT_LE(cam->fieldOfView, chase->maxFieldOfView + 0.01f);
}

TEST_F(ChaseTest, NeverDipsUnderTheRoad) {
  // A bank of ground behind the car, higher than where the camera wants to be.
  GameObject* bank = s.engine.createObject("Bank");
  bank->setPosition({0, 1.5f, -8});
  bank->addComponent<BoxCollider>().size = {20, 6, 8};  // top at y = 4.5
  s.simulate(1);
  EXPECT_GE(me().position().y, 4.5f + chase->groundClearance - 0.01f);
  EXPECT_GT(aim(car->gameObject().position()), 0.9f);
}

TEST_F(ChaseTest, SwitchesToANewTargetAtAnyTime) {
  CarController* other = s.car({20, 0.25f, 40});
  s.simulate(0.5);
  chase->setTarget(other);
  s.simulate(0.02);
  const Vec3 o = other->gameObject().position();
  EXPECT_EQ(chase->getTarget(), other);
  EXPECT_NEAR(me().position().x, o.x, 0.5f);
  EXPECT_LT(me().position().z, o.z);
  EXPECT_GT(aim(o), 0.95f);
  // A target that goes away leaves the camera where it was.
  s.engine.destroy(&other->gameObject());
  s.simulate(0.02);  // gone at the end of that frame
  const Vec3 at = me().position();
  s.simulate(0.5);
  EXPECT_EQ(chase->getTarget(), nullptr);
  EXPECT_EQ(me().position(), at);
}

}  // namespace
}  // namespace nm::test
