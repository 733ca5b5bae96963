// The map camera, the camera switcher, mouse look and the camera mounts on a headless engine with
// scripted input.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "camera/camera_control.h"
#include "camera/camera_mount.h"
#include "camera/mini_map_camera_control.h"
#include "camera/mouse_look.h"
#include "platform/core/engine.h"
#include "platform/drive/car_controller.h"
#include "platform/drive/chase_camera.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/shapes.h"
#include "platform/render/camera.h"

using namespace nm;

namespace {

// Runs the camera components on a real engine whose input is set by hand, at a sixtieth of a
// second per frame. MapRig, SwitchRig and LookRig each set up one component and run a frame in
// their constructor, so its start step is over before a test acts. The tests then change input or
// fields, step frames and read back viewports, angles and enabled cameras. The engine owns the
// Input system; the rig keeps a plain pointer to it.
struct Rig {
  Rig() {
    auto in = std::make_unique<Input>();
    // Taken before the move, after which `in` is null.
    input = in.get();
    engine.addSystem(std::move(in));
  }
  void frame() { engine.frame(1.0 / 60); }
  // A key pressed in one frame and released in the next.
  void tap(const char* key) {
    input->setKey(key, true);
    frame();
    // Without the release, the next tap of this key would be no new press.
    input->setKey(key, false);
    frame();
  }
  Engine engine;
  Input* input = nullptr;
};

// ---------------------------------------------------------------- miniMapCameraControl

struct MapRig : Rig {
  MapRig(int w, int h) {
    // Has to come before the first frame, because the map reads the screen size at its start and
    // keeps it.
    engine.setScreenSize(w, h);
    GameObject* o = engine.createObject("MapCamera");
    camera = &o->addComponent<Camera>();
    camera->setEnabled(false);
    map = &o->addComponent<miniMapCameraControl>();
    frame();
  }
  // The viewport in pixels before the screen edges cut it.
  Rect viewport() const {
    // camera->rect holds fractions of the screen, so it is scaled to pixels for comparison with
    // the expected values.
    const float w = static_cast<float>(engine.screenWidth()), h = static_cast<float>(engine.screenHeight());
    return {camera->rect.x * w, camera->rect.y * h, camera->rect.width * w, camera->rect.height * h};
  }
  Camera* camera = nullptr;
  miniMapCameraControl* map = nullptr;
};

TEST(MiniMap, ASquareTenPixelsClearOfTopAndBottom) {
  // The side is the screen height minus 20, and x is half the width minus half the height: for
  // 1920 x 1080 that is 1060 and 960 - 540 = 420. On the tall screen 540 - 960 gives -420.
  struct Case {
    int w, h;
    Rect expected;
  } cases[] = {{1920, 1080, {420, 10, 1060, 1060}},
               {1280, 720, {280, 10, 700, 700}},
               {1080, 1920, {-420, 10, 1900, 1900}}};  // tall: starts left of the screen
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    MapRig r(c.w, c.h);
    EXPECT_EQ(r.map->screenWidth, c.w);
    EXPECT_EQ(r.map->screenHeight, c.h);
    const Rect v = r.viewport();
    EXPECT_NEAR(v.x, c.expected.x, 0.01f);
    EXPECT_NEAR(v.y, c.expected.y, 0.01f);
    EXPECT_NEAR(v.width, c.expected.width, 0.01f);
    EXPECT_NEAR(v.height, c.expected.height, 0.01f);
    EXPECT_FALSE(r.camera->enabled()) << "hidden until M";
  }
  MapRig tall(1080, 1920);
  // The uncut square runs from -420 to 1480; pixelRect keeps the part from 0 to 1080.
  EXPECT_NEAR(tall.camera->pixelRect().x, 0, 0.01f) << "cut by the screen's edges";
  EXPECT_NEAR(tall.camera->pixelRect().width, 1080, 0.01f);
}

TEST(MiniMap, MShowsAndFreezesThenHidesAndResumes) {
  MapRig r(1920, 1080);
  r.tap("M");
  EXPECT_TRUE(r.camera->enabled());
  EXPECT_EQ(r.engine.clock().timeScale(), 0);
  // Exact equality is fair below: at time scale 0 a frame adds nothing to the clock.
  const double frozen = r.engine.clock().time();
  for (int i = 0; i < 10; ++i) r.frame();
  EXPECT_EQ(r.engine.clock().time(), frozen) << "the game stands still, the key is still read";
  r.tap("M");
  EXPECT_FALSE(r.camera->enabled());
  EXPECT_EQ(r.engine.clock().timeScale(), 1);
  r.frame();
  EXPECT_GT(r.engine.clock().time(), frozen);
}

TEST(MiniMap, TheLayoutIsNotFollowedAfterTheStart) {
  MapRig r(1920, 1080);
  // The map's first frame has already run in the rig, so this changes the engine's size but not
  // the map's stored one.
  r.engine.setScreenSize(800, 600);
  r.tap("M");
  EXPECT_EQ(r.map->screenWidth, 1920);
}

TEST(MiniMap, WhoeverWritesTheTimeScaleLastWins) {
  MapRig r(1920, 1080);
  r.tap("M");
  r.engine.clock().setTimeScale(1);  // the pause menu's resume
  r.frame();
  EXPECT_TRUE(r.camera->enabled()) << "the map stays up while the game runs";
  // This press hides the map although the time scale is already 1, so the toggle must go by
  // whether the map is up and not by the clock.
  r.tap("M");
  EXPECT_FALSE(r.camera->enabled());
  EXPECT_EQ(r.engine.clock().timeScale(), 1);
}

// ---------------------------------------------------------------- cameraControl

struct SwitchRig : Rig {
  explicit SwitchRig(int n, int camNumber = 0) {
    GameObject* o = engine.createObject("CameraSwitch");
    sw = &o->addComponent<cameraControl>();
    for (int i = 0; i < n; ++i) {
      GameObject* c = engine.createObject("Cam" + std::to_string(i));
      cams.push_back(&c->addComponent<Camera>());
      sw->cameras.push_back(c);
    }
    // Set before the first frame, like a value that comes from the scene.
    sw->camNumber = camNumber;
    frame();
  }
  // Answers indexes and not a count, so one comparison proves both which camera is on and that no
  // other is.
  std::vector<int> enabled() const {
    std::vector<int> on;
    for (size_t i = 0; i < cams.size(); ++i)
      if (cams[i]->enabled()) on.push_back(static_cast<int>(i));
    return on;
  }
  cameraControl* sw = nullptr;
  std::vector<Camera*> cams;
};

TEST(CameraSwitch, CKeyCyclesOneTwoZeroWithExactlyOneCameraOn) {
  SwitchRig r(3);
  EXPECT_EQ(r.enabled(), (std::vector<int>{0, 1, 2})) << "as the scene enabled them until the first switch";
  // With three cameras, camNumber starts at 0 and steps 1, 2, then back to 0 once it has reached n
  // - 1.
  for (int expected : {1, 2, 0, 1}) {
    r.tap("C");
    EXPECT_EQ(r.sw->camNumber, expected);
    EXPECT_EQ(r.enabled(), std::vector<int>{expected});
  }
}

TEST(CameraSwitch, EdgeLists) {
  // With a single camera, 0 is already n - 1, so each press goes back to 0 and leaves that camera
  // on.
  SwitchRig one(1);
  for (int i = 0; i < 3; ++i) {
    one.tap("C");
    EXPECT_EQ(one.sw->camNumber, 0);
    EXPECT_EQ(one.enabled(), std::vector<int>{0});
  }
  SwitchRig high(3, 7);  // set at or above n - 1 in the scene
  high.tap("C");
  EXPECT_EQ(high.sw->camNumber, 0);
  EXPECT_EQ(high.enabled(), std::vector<int>{0});
  SwitchRig none(0);
  none.tap("C");
  EXPECT_EQ(none.sw->camNumber, 0) << "an empty list switches nothing";
}

// ---------------------------------------------------------------- mouseLook

struct LookRig : Rig {
  LookRig() {
    obj = engine.createObject("FreeLook");
    obj->setLocalEulerAngles({0, 90, 0});  // looks along +x at the start
    look = &obj->addComponent<mouseLook>();
    frame();
  }
  // One frame with the pointer axes at these values.
  void move(float x, float y) {
    input->setAxis("Mouse X", x);
    input->setAxis("Mouse Y", y);
    frame();
    // Zeroed so that a later plain frame() does not go on turning by the same amount.
    input->setAxis("Mouse X", 0);
    input->setAxis("Mouse Y", 0);
  }
  GameObject* obj = nullptr;
  mouseLook* look = nullptr;
};

TEST(MouseLook, ClampAngleWrapsOnceEachWayThenClamps) {
  // One turn is added or taken off at most once, then the limits apply: 365 becomes 5, but 725
  // becomes 365, which is still too large and is cut to 360. Values already in range, such as 30,
  // pass through.
  struct Case {
    float angle, min, max, expected;
  } cases[] = {{365, -360, 360, 5},   {-365, -360, 360, -5}, {725, -360, 360, 360}, {70, -60, 60, 60},
               {-70, -60, 60, -60},   {30, -60, 60, 30},     {-725, -360, 360, -360}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.angle << " in [" << c.min << ", " << c.max << "]");
    EXPECT_FLOAT_EQ(mouseLook::ClampAngle(c.angle, c.min, c.max), c.expected);
  }
}

TEST(MouseLook, PitchStopsAtItsLimitsAndComesBackAtOnceYawWraps) {
  LookRig r;
  // One axis unit turns 15 degrees here, so 3 units give 45.
  r.move(0, 3);  // 45 degrees up
  EXPECT_FLOAT_EQ(r.look->pitch(), 45);
  r.move(0, 3);
  EXPECT_FLOAT_EQ(r.look->pitch(), 60) << "stops at the limit";
  // Counts down from the clamped 60. Had the sum of 90 been kept, this step would leave 75 and the
  // pitch would still show 60.
  r.move(0, -1);
  EXPECT_FLOAT_EQ(r.look->pitch(), 45) << "no stored overshoot";
  r.move(0, -10);
  EXPECT_FLOAT_EQ(r.look->pitch(), -60);
  // 24 times 15 is exactly 360, which is within the range and does not wrap; the next 5 degrees
  // make 365, which does.
  for (int i = 0; i < 24; ++i) r.move(1, 0);  // 360 degrees
  r.move(1.0f / 3, 0);                           // and 5 more
  EXPECT_NEAR(r.look->yaw(), 5, 1e-3f) << "365 wraps to 5";
  // A second rig, so that the leftward count starts from yaw 0.
  LookRig left;
  for (int i = 0; i < 24; ++i) left.move(-1, 0);
  EXPECT_NEAR(left.look->yaw(), -360, 1e-3f);
  left.move(-1.0f / 3, 0);
  EXPECT_NEAR(left.look->yaw(), -5, 1e-3f) << "-365 wraps to -5";
}

TEST(MouseLook, TurnsRelativeToItsStartOrientationYawThenPitch) {
  LookRig r;
  r.move(6, 2);  // 90 degrees right, 30 up
  const Vec3 f = r.obj->forward();
  // Started along +x; a quarter turn right looks along -z, tipped 30 degrees up.
  EXPECT_NEAR(f.x, 0, 1e-4f);
  // The sine of 30 degrees; the z value below is minus its cosine.
  EXPECT_NEAR(f.y, 0.5f, 1e-4f);
  EXPECT_NEAR(f.z, -0.8660254f, 1e-4f);
  // Yaw has to be applied about the world's up axis and pitch about the turned right axis; this
  // keeps the right vector level.
  EXPECT_NEAR(glm::dot(r.obj->right(), Vec3(0, 1, 0)), 0, 1e-4f) << "no roll";
}

TEST(MouseLook, SingleAxisModesLeaveTheOtherAngleAlone) {
  LookRig x;
  x.look->axes = mouseLook::MouseX;
  x.move(2, 2);
  EXPECT_FLOAT_EQ(x.look->yaw(), 30);
  EXPECT_FLOAT_EQ(x.look->pitch(), 0);
  EXPECT_NEAR(x.obj->forward().y, 0, 1e-5f);
  LookRig y;
  y.look->axes = mouseLook::MouseY;
  y.move(2, 2);
  EXPECT_FLOAT_EQ(y.look->yaw(), 0);
  EXPECT_FLOAT_EQ(y.look->pitch(), 30);
  EXPECT_NEAR(y.obj->forward().y, 0.5f, 1e-4f);
  EXPECT_NEAR(y.obj->forward().x, 0.8660254f, 1e-4f) << "still facing +x";
}

TEST(MouseLook, HeldButtonLooksAroundAndReleaseSnapsBack) {
  LookRig r;
  r.look->holdButton = 1;
  r.look->snapBack = true;
  const Quat start = r.obj->localRotation();
  r.move(3, 0);
  EXPECT_FLOAT_EQ(r.look->yaw(), 0) << "not held: no look";
  r.input->setMouseButton(1, true);
  // The 45 comes from this move alone; the movement made before the button was held is not added
  // later.
  r.move(3, 0);
  EXPECT_FLOAT_EQ(r.look->yaw(), 45);
  r.input->setMouseButton(1, false);
  r.frame();
  EXPECT_FLOAT_EQ(r.look->yaw(), 0);
  // The absolute value is taken because a quaternion and its negative are the same rotation.
  EXPECT_NEAR(std::abs(glm::dot(r.obj->localRotation(), start)), 1, 1e-6f);
}

TEST(MouseLook, ABodyStopsSpinningOnceLookStarts) {
  Rig r;
  PhysicsWorld::of(r.engine);
  GameObject* o = r.engine.createObject("Ball");
  o->addComponent<SphereCollider>();
  auto& rb = o->addComponent<Rigidbody>();
  rb.useGravity = false;
  o->addComponent<mouseLook>();
  r.frame();
  EXPECT_TRUE(rb.freezeRotation);
}

// ---------------------------------------------------------------- cameraMount

TEST(CameraMount, RidesWithTheChaseCamerasCar) {
  Rig r;
  PhysicsWorld::of(r.engine);
  GameObject* carObj = r.engine.createObject("Car");
  // Kinematic, so that the simulation does not move the car from the pose set below.
  carObj->addComponent<Rigidbody>().isKinematic = true;
  auto& car = carObj->addComponent<CarController>();
  GameObject* chaseObj = r.engine.createObject("MavikCamera");
  chaseObj->addComponent<Camera>();
  chaseObj->addComponent<ChaseCamera>().setTarget(&car);
  GameObject* hood = r.engine.createObject("HoodCamera");
  auto& m = hood->addComponent<cameraMount>();
  m.offset = {0, 1.3f, 0.5f};
  GameObject* map = r.engine.createObject("MapCamera");
  auto& top = map->addComponent<cameraMount>();
  top.followRotation = false;
  top.offset = {0, 90, 0};
  top.angles = {90, 0, 0};
  // The pose is given before the first frame, so the mounts have to pick it up within that one
  // frame.
  carObj->setPosition({10, 0, 50});
  carObj->setEulerAngles({0, 90, 0});
  r.frame();
  // At yaw 90 the car's forward axis is +x, so the offset's 0.5 forward is added to x: 10 + 0.5,
  // with 1.3 up.
  EXPECT_NEAR(glm::distance(hood->position(), Vec3(10.5f, 1.3f, 50)), 0, 1e-4f);
  EXPECT_NEAR(glm::dot(hood->forward(), Vec3(1, 0, 0)), 1, 1e-4f) << "turns with the car";
  // With followRotation off the offset stays in world axes and is simply added to the car's
  // position.
  EXPECT_NEAR(glm::distance(map->position(), Vec3(10, 90, 50)), 0, 1e-4f);
  EXPECT_NEAR(map->forward().y, -1, 1e-4f) << "straight down";
  // The car faces +x, yet the map's top stays at +z: its angles do not turn with the car either.
  EXPECT_NEAR(map->up().z, 1, 1e-4f) << "the road ahead (+z) at the top";
}

}  // namespace
