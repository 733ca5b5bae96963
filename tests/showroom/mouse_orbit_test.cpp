// The orbit camera: the angle clamp, turning and zooming from the pointer, a pinch, and the pull
// in by a collider between the target and the camera.
#include <gtest/gtest.h>

#include "physics_scene.h"
#include "platform/input/input.h"
#include "showroom/mouse_orbit_improved.h"

namespace nm {
namespace {

TEST(ClampAngle, WrapsOnceEachWayThenClamps) {
  struct Case {
    float angle, min, max, want;
  };
  const Case cases[] = {
      {350, -20, 80, 80},     // no wrap within +-360: the start pitch 350 is clamped high
      {-370, -20, 80, -10},   // one wrap up
      {400, -20, 80, 40},     // one wrap down
      {800, -1000, 1000, 440},  // only one wrap
      {-800, -1000, 1000, -440},
      {30, -20, 80, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    EXPECT_FLOAT_EQ(MouseOrbitImproved::ClampAngle(c.angle, c.min, c.max), c.want);
  }
}

class OrbitTest : public testing::Test {
 protected:
  OrbitTest() {
    scene.engine.addSystem(std::make_unique<Input>());
    target = scene.engine.createObject("Target");
    camera = scene.engine.createObject("Camera");
    camera->setPosition({0, 0, -5});
    orbit = &camera->addComponent<MouseOrbitImproved>();
    orbit->target = target;
  }
  Input& in() { return *Input::current(); }
  test::PhysicsScene scene;
  GameObject* target;
  GameObject* camera;
  MouseOrbitImproved* orbit;
};

TEST_F(OrbitTest, StartPitchOf350IsClampedToTheTopInTheFirstStep) {
  camera->setEulerAngles({350, 20, 0});
  scene.engine.frame(1.0 / 60);
  EXPECT_FLOAT_EQ(orbit->pitch(), 80);
  EXPECT_NEAR(orbit->yaw(), 20, 1e-3f);
  // Looking at the target from `distance` away, from above.
  EXPECT_NEAR(glm::length(camera->position() - target->position()), 5, 1e-4f);
  EXPECT_GT(camera->position().y, 4.9f);
}

TEST_F(OrbitTest, PointerTurnsFasterFartherOutAndTheWheelZooms) {
  scene.engine.frame(1.0 / 60);
  in().setAxis("Mouse X", 1);
  scene.engine.frame(1.0 / 60);
  EXPECT_NEAR(orbit->yaw(), 1 * 120 * 5 * 0.02f, 1e-3f);  // 12 degrees at distance 5
  in().clearAxisOverrides();
  in().setAxis("Mouse ScrollWheel", 0.4f);
  scene.engine.frame(1.0 / 60);
  EXPECT_NEAR(orbit->distance, 3, 1e-4f);
  in().setAxis("Mouse ScrollWheel", -10);
  scene.engine.frame(1.0 / 60);
  EXPECT_FLOAT_EQ(orbit->distance, 15);  // distanceMax
}

TEST_F(OrbitTest, APinchZoomsAndADragTurns) {
  scene.engine.frame(1.0 / 60);
  in().touchDown(1, {400, 300});
  in().touchDown(2, {500, 300});
  scene.engine.frame(1.0 / 60);
  in().touchMove(1, {300, 300});
  in().touchMove(2, {600, 300});
  scene.engine.frame(1.0 / 60);
  EXPECT_LT(orbit->distance, 5);  // fingers spread: closer
  in().touchUp(2);
  in().touchUp(1);
  scene.engine.frame(1.0 / 60);
  const float yaw = orbit->yaw();
  in().touchDown(3, {100, 100});
  scene.engine.frame(1.0 / 60);
  in().touchMove(3, {150, 100});
  scene.engine.frame(1.0 / 60);
  EXPECT_GT(orbit->yaw(), yaw + 1);
}

TEST_F(OrbitTest, AColliderInBetweenPullsTheCameraInAndItStaysIn) {
  scene.engine.frame(1.0 / 60);
  GameObject* wall = scene.engine.createObject("Wall");
  wall->setPosition({0, 0, -2});
  wall->addComponent<BoxCollider>().size = {4, 4, 0.2f};
  for (int i = 0; i < 5 && orbit->distance == 5; ++i) scene.engine.frame(1.0 / 60);
  // The hit lies 1.9 m from the target: the distance drops by that much.
  EXPECT_NEAR(orbit->distance, 5 - 1.9f, 0.01f);
  scene.engine.destroy(wall);
  scene.engine.frame(1.0 / 60);
  const float after = orbit->distance;
  EXPECT_LT(after, 5 - 1.9f + 0.01f);
  scene.engine.frame(1.0 / 60);
  scene.engine.frame(1.0 / 60);
  EXPECT_FLOAT_EQ(orbit->distance, after);  // until the user zooms out
}

}  // namespace
}  // namespace nm
