#include <gtest/gtest.h>

#include <cmath>

#include "drive_scene.h"
#include "platform/drive/chase_camera.h"
#include "platform/physics/joints.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"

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

// A drawn box on `parent`, its base on the parent's origin height, running from `rear` metres
// behind the origin to `front` ahead.
void bodyBox(DriveScene& s, GameObject& parent, float rear, float front, float height) {
  GameObject* o = s.engine.createObject("Body", &parent);
  o->setLocalPosition({0, height * 0.5f, (front - rear) * 0.5f});
  auto& f = o->addComponent<MeshFilter>();
  f.generator = "box";
  f.size = {1.8f, height, front + rear};
  o->addComponent<MeshRenderer>();
}

TEST(ChaseFraming, LongAndTallTargetsPushTheCameraBackAndUpOrdinaryCarsKeepTheirFraming) {
  const struct Case {
    const char* name;
    float rear, front, height;  // the drawn body around the car's origin
    float trailerRear;          // a body jointed behind reaching this far back (0: none)
    float back, up;             // expected reach past an ordinary car
  } cases[] = {
      {"hatchback", 1.9f, 2.0f, 1.45f, 0, 0, 0},
      {"long saloon", 2.6f, 2.6f, 1.7f, 0, 0, 0},
      {"bus", 5.75f, 5.75f, 3.1f, 0, 3.15f, 1.3f},
      {"truck head", 3.1f, 3.1f, 3.1f, 0, 0.5f, 1.3f},
      // The trailer stands 4.25 m high off the road; the head sits on its springs, a little down.
      {"truck head and trailer", 3.1f, 3.1f, 3.1f, 14.5f, 11.9f, 2.35f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriveScene s;
    s.road();
    CarController* car = s.car({0, 0.25f, 0});
    bodyBox(s, car->gameObject(), c.rear, c.front, c.height);
    if (c.trailerRear > 0) {
      GameObject* t = s.engine.createObject("Trailer");
      t->setPosition({0, 0.25f, -c.trailerRear * 0.5f});
      auto& body = t->addComponent<Rigidbody>();
      body.isKinematic = true;
      t->addComponent<BoxCollider>().size = {1, 1, 1};
      bodyBox(s, *t, c.trailerRear * 0.5f, c.trailerRear * 0.5f - 1.0f, 4.0f);
      t->addComponent<BallJoint>().connectedBody = car->body();
    }
    GameObject* o = s.engine.createObject("MavikCamera");
    o->addComponent<Camera>();
    auto& chase = o->addComponent<ChaseCamera>();
    chase.setTarget(car);
    s.simulate(4);
    EXPECT_NEAR(chase.measuredReach().x, c.back, 0.1f);
    EXPECT_NEAR(chase.measuredReach().y, c.up, 0.12f);
    // Settled at rest: straight behind by the distance, up by the height, each plus shares of
    // what the target reaches past a car in length and height.
    const Vec3 d = o->position() - car->gameObject().position();
    EXPECT_NEAR(-d.z, chase.distance + c.back * chase.sizePullBack + c.up * chase.tallPullBack, 0.2f);
    EXPECT_NEAR(d.y, chase.height + c.up * chase.tallRaise + c.back * chase.sizeRaise, 0.2f);
    // And still looking at the car, over whatever hangs behind it.
    const Vec3 look = car->gameObject().position() + Vec3(0, chase.lookHeight + c.up, chase.lookAhead);
    EXPECT_GT(glm::dot(o->forward(), glm::normalize(look - o->position())), 0.999f);
    if (c.trailerRear > 0) {
      // The camera is behind and above the trailer, not inside it.
      EXPECT_LT(d.z, -c.trailerRear - 5);
      EXPECT_GT(d.y, 4.0f);
    }
  }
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
