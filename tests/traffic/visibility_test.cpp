// Waking and sleeping traffic cars by the camera's volume, through real trigger events.
#include <gtest/gtest.h>

#include "platform/physics/rigidbody.h"
#include "platform/physics/shapes.h"
#include "traffic/visibility.h"
#include "traffic_scene.h"

namespace nm::test {
namespace {

struct VisRig {
  TrafficScene s;
  GameObject* camera = nullptr;

  VisRig() {
    camera = s.trigger("CameraVolume", {0, 1, -100}, {10, 4, 10});
    camera->setTag("MainCamera");
    camera->addComponent<cameraTriggerScript>();
  }
  // A car (a kinematic-ready body) and its separate 2 x 2 x 5 m volume.
  visibleTriggerScript* car(const std::string& name, Vec3 at) {
    GameObject* c = s.object(name, at);
    c->addComponent<BoxCollider>().size = {1.8f, 1.2f, 4};
    c->addComponent<Rigidbody>().useGravity = false;
    GameObject* v = s.trigger(name + "Volume", at, {2, 2, 5});
    v->setTag("visibleTrigger");
    auto* vt = &v->addComponent<visibleTriggerScript>();
    vt->car = c;
    return vt;
  }
  void cameraTo(Vec3 p) {
    camera->setPosition(p);
    s.step(2);
  }
  static bool awake(visibleTriggerScript* v) {
    return v->car->activeSelf() && !v->car->getComponent<Rigidbody>()->isKinematic;
  }
  static bool asleep(visibleTriggerScript* v) {
    return !v->car->activeSelf() && v->car->getComponent<Rigidbody>()->isKinematic;
  }
};

TEST(Visibility, TheCameraWakesACarAndPutsItToSleep) {
  VisRig r;
  visibleTriggerScript* v = r.car("Car", {0, 1, 0});
  r.s.step();
  EXPECT_TRUE(v->car->activeSelf());  // spawned: active, kinematic
  EXPECT_TRUE(v->car->getComponent<Rigidbody>()->isKinematic);
  r.cameraTo({0, 1, 2});
  EXPECT_TRUE(VisRig::awake(v));
  r.cameraTo({0, 1, 100});
  EXPECT_TRUE(VisRig::asleep(v));
  r.cameraTo({0, 1, 0});  // the volume stayed in the world: it wakes again
  EXPECT_TRUE(VisRig::awake(v));
}

TEST(Visibility, OverlappingVolumesKeepBothCarsAsleepButBothStillSleep) {
  VisRig r;
  visibleTriggerScript* a = r.car("A", {0, 1, 0});
  visibleTriggerScript* b = r.car("B", {0, 1, 3});
  r.s.step(2);
  EXPECT_EQ(a->i, 1);
  EXPECT_TRUE(a->isCollide);
  r.cameraTo({0, 1, 1});
  EXPECT_TRUE(a->car->getComponent<Rigidbody>()->isKinematic);
  EXPECT_TRUE(b->car->getComponent<Rigidbody>()->isKinematic);
  r.cameraTo({0, 1, 100});
  EXPECT_TRUE(VisRig::asleep(a));
  EXPECT_TRUE(VisRig::asleep(b));
}

// isCollide holds only the last event: two others overlap, one leaves, and the count still says
// one overlap; the camera's entry is refused on either account.
TEST(Visibility, IsCollideHoldsTheLastEventAndTheCountTheRest) {
  VisRig r;
  visibleTriggerScript* a = r.car("A", {0, 1, 0});
  visibleTriggerScript* b = r.car("B", {1.5f, 1, 0});
  visibleTriggerScript* c = r.car("C", {-1.5f, 1, 0});
  r.s.step(2);
  EXPECT_EQ(a->i, 2);
  c->gameObject().setPosition({-50, 1, 0});
  r.s.step(2);
  EXPECT_FALSE(a->isCollide);
  EXPECT_EQ(a->i, 1);
  r.cameraTo({0, 1, 0});
  EXPECT_FALSE(VisRig::awake(a));
  (void)b;
}

TEST(Visibility, OtherVolumesAreIgnored) {
  VisRig r;
  visibleTriggerScript* a = r.car("A", {0, 1, 0});
  GameObject* other = r.s.trigger("Close", {0, 1, 1}, {6, 3, 9});
  other->setTag("closeTrigger");
  r.s.step(2);
  EXPECT_EQ(a->i, 0);
  EXPECT_FALSE(a->isCollide);
  r.cameraTo({0, 1, 0});
  EXPECT_TRUE(VisRig::awake(a));
}

}  // namespace
}  // namespace nm::test
