#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "physics_scene.h"
#include "platform/physics/physics.h"

namespace nm::test {
namespace {

TEST(Raycast, FindsTheNearestHitWithAndWithoutTriggers) {
  PhysicsScene s;
  s.staticBox("Far", {0, 0, 9}, Vec3(1))->setTag("far");
  s.staticBox("Near", {0, 0, 5}, Vec3(1))->setTag("near");
  s.trigger("Volume", {0, 0, 3}, Vec3(1))->setTag("volume");
  s.staticBox("Aside", {3, 0, 1}, Vec3(1));

  struct Case {
    const char* name;
    QueryTriggers triggers;
    uint32_t mask;
    const char* tag;  // nullptr: no hit
    float distance;
  };
  const Case cases[] = {
      {"triggers ignored", QueryTriggers::Ignore, Physics::kAllLayers, "near", 4.5f},
      {"triggers hit", QueryTriggers::Collide, Physics::kAllLayers, "volume", 2.5f},
      {"layer masked out", QueryTriggers::Collide, ~1u, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RaycastHit hit;
    const bool found = Physics::raycast({0, 0, 0}, {0, 0, 2}, 100, hit, c.mask, c.triggers);
    ASSERT_EQ(found, c.tag != nullptr);
    if (!found) continue;
    EXPECT_EQ(hit.tag(), c.tag);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3);
    EXPECT_NEAR(hit.point.z, c.distance, 1e-3);
    EXPECT_NEAR(hit.normal.z, -1, 1e-4);
  }
  RaycastHit hit;
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 4.0f, hit));  // too short
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 1, 0}, 100, hit));   // nothing above
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 0}, 100, hit));   // no direction
  EXPECT_TRUE(Physics::linecast({0, 0, 0}, {0, 0, 6}, hit));
  EXPECT_EQ(hit.gameObject().name(), "Near");
  EXPECT_FALSE(Physics::linecast({0, 0, 0}, {0, 0, 4}));
}

TEST(Raycast, HitsTheChildColliderOfABodyAndSeesMovedObjects) {
  PhysicsScene s;
  Rigidbody* rb = s.bodyBox("Truck", {0, 0, 10}, Vec3(1), 100);
  rb->useGravity = false;
  GameObject* cab = s.engine.createObject("Cab", &rb->gameObject());
  cab->setLocalPosition({0, 3, 0});
  cab->addComponent<BoxCollider>().size = Vec3(1);
  s.step();
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({0, 3, 0}, {0, 0, 1}, 100, hit));
  EXPECT_EQ(hit.gameObject().name(), "Cab");
  EXPECT_EQ(hit.rigidbody, rb);
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3);
  // An object made since the last step is found at once.
  s.staticBox("Post", {0, 3, 4}, Vec3(1));
  ASSERT_TRUE(Physics::raycast({0, 3, 0}, {0, 0, 1}, 100, hit));
  EXPECT_EQ(hit.gameObject().name(), "Post");
}

// Short rays (a look ahead) and long ones take different ways through the world; both must see a
// trigger where it is now, see it become solid, and lose it when it is switched off.
TEST(Raycast, ShortAndLongRaysSeeTriggersMovedMadeSolidOrSwitchedOff) {
  for (const float reach : {8.0f, 400.0f}) {
    SCOPED_TRACE(reach);
    PhysicsScene s;
    s.staticBox("Wall", {0, 0, 7}, Vec3(1));
    GameObject* gate = s.trigger("Gate", {0, 0, 3}, Vec3(1));
    auto* box = gate->getComponent<BoxCollider>();
    s.step();
    auto nearest = [&](QueryTriggers t) {
      RaycastHit hit;
      return Physics::raycast({0, 0, 0}, {0, 0, 1}, reach, hit, Physics::kAllLayers, t) ? hit.gameObject().name() + "@" + std::to_string(hit.distance).substr(0, 4)
                                                                                        : std::string("none");
    };
    EXPECT_EQ(nearest(QueryTriggers::Collide), "Gate@2.50");
    EXPECT_EQ(nearest(QueryTriggers::Ignore), "Wall@6.50");
    gate->setPosition({0, 0, 5});  // seen at once, before any step
    s.step();
    EXPECT_EQ(nearest(QueryTriggers::Collide), "Gate@4.50");
    gate->setPosition({0, 5, 5});  // out of the ray's way
    s.step();
    EXPECT_EQ(nearest(QueryTriggers::Collide), "Wall@6.50");
    gate->setPosition({0, 0, 2});
    box->isTrigger = false;
    s.step();
    EXPECT_EQ(nearest(QueryTriggers::Ignore), "Gate@1.50");
    box->isTrigger = true;
    s.step();
    EXPECT_EQ(nearest(QueryTriggers::Ignore), "Wall@6.50");
    EXPECT_EQ(nearest(QueryTriggers::Collide), "Gate@1.50");
    gate->setActive(false);
    s.step();
    EXPECT_EQ(nearest(QueryTriggers::Collide), "Wall@6.50");
    gate->setActive(true);
    s.step();
    EXPECT_EQ(nearest(QueryTriggers::Collide), "Gate@1.50");
  }
}

// A ray with a layer mask looks only at triggers on those layers, by the layer each trigger's
// object has now: one put on another layer since the last step (still filed under its old one)
// is seen on its new layer at once, and no longer on its old one.
TEST(Raycast, MaskedRaysSeeTriggersByTheLayerTheyHaveNow) {
  constexpr int kOld = 3, kNew = 5;
  for (const float reach : {8.0f, 400.0f}) {
    SCOPED_TRACE(reach);
    PhysicsScene s;
    s.staticBox("Wall", {0, 0, 7}, Vec3(1));
    GameObject* gate = s.trigger("Gate", {0, 0, 3}, Vec3(1));
    gate->setLayer(kOld);
    s.step();
    auto nearest = [&](int layer) {
      RaycastHit hit;
      const uint32_t mask = (1u << layer) | 1u;  // the wall's layer too
      return Physics::raycast({0, 0, 0}, {0, 0, 1}, reach, hit, mask, QueryTriggers::Collide) ? hit.gameObject().name()
                                                                                              : std::string("none");
    };
    EXPECT_EQ(nearest(kOld), "Gate");
    EXPECT_EQ(nearest(kNew), "Wall");
    gate->setLayer(kNew);  // before any step
    EXPECT_EQ(nearest(kNew), "Gate");
    EXPECT_EQ(nearest(kOld), "Wall");
    s.step();
    EXPECT_EQ(nearest(kNew), "Gate");
    EXPECT_EQ(nearest(kOld), "Wall");
    gate->setLayer(kOld);
    EXPECT_EQ(nearest(kNew), "Wall");
    EXPECT_EQ(nearest(kOld), "Gate");
  }
}

// Each engine answers with its own world, whichever was asked last, also when one goes and the
// next is made where it was: a query reaches the current engine's scene only.
TEST(Raycast, QueriesReachTheWorldOfTheEngineTheyRunIn) {
  PhysicsScene a;
  a.staticBox("InA", {0, 0, 5}, Vec3(1));
  PhysicsWorld& worldA = PhysicsWorld::of(a.engine);
  alignas(PhysicsScene) unsigned char place[sizeof(PhysicsScene)];
  for (const char* name : {"InB", "InC"}) {
    SCOPED_TRACE(name);
    auto* b = new (place) PhysicsScene;  // current now, where the last one was
    EXPECT_EQ(&PhysicsWorld::of(b->engine), b->engine.system<PhysicsWorld>());
    EXPECT_EQ(&PhysicsWorld::of(a.engine), &worldA);
    RaycastHit hit;
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 100, hit)) << "an empty world";
    b->staticBox(name, {0, 0, 3}, Vec3(1));
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
    EXPECT_EQ(hit.gameObject().name(), name);
    b->~PhysicsScene();
  }
}

// A trigger is found on its layer however its neighbours on that layer come and go: another one
// switched off, or put on another layer, or every one of the layer gone and one put back.
TEST(Raycast, TriggersStayFoundWhileOthersLeaveOrJoinTheirLayer) {
  constexpr int kLayer = 3, kOther = 5;
  for (const float reach : {8.0f, 400.0f}) {
    SCOPED_TRACE(reach);
    PhysicsScene s;
    GameObject* gate = s.trigger("Gate", {0, 0, 3}, Vec3(1));
    GameObject* post = s.trigger("Post", {4, 0, 3}, Vec3(1));
    gate->setLayer(kLayer);
    post->setLayer(kLayer);
    s.step();
    auto seen = [&](float x, int layer) {
      RaycastHit hit;
      return Physics::raycast({x, 0, 0}, {0, 0, 1}, reach, hit, 1u << layer, QueryTriggers::Collide) ? hit.gameObject().name()
                                                                                                    : std::string("none");
    };
    post->setActive(false);
    s.step();
    EXPECT_EQ(seen(0, kLayer), "Gate") << "the other one switched off";
    post->setActive(true);
    gate->setLayer(kOther);
    s.step();
    EXPECT_EQ(seen(4, kLayer), "Post") << "the other one put on another layer";
    EXPECT_EQ(seen(0, kOther), "Gate");
    post->setActive(false);
    s.step();
    EXPECT_EQ(seen(4, kLayer), "none") << "the layer emptied";
    post->setActive(true);
    s.step();
    EXPECT_EQ(seen(4, kLayer), "Post") << "and filled again";
    // A box moved into the one left on its layer meets it.
    gate->setLayer(kLayer);
    post->setActive(false);
    auto& log = gate->addComponent<EventLog>();
    GameObject* box = s.staticBox("Box", {0, 0, -4}, Vec3(1));
    s.step();
    box->setPosition({0, 0, 3});
    s.step();
    EXPECT_EQ(log.count("enter"), 1);
  }
}


// A short ray walks the trees and stops looking past its nearest hit so far: whatever order it
// meets things in (the order they were made decides where they sit in the trees), solid or
// trigger, box, sphere or capsule (the last one tested by Bullet), on a body or not, what it
// answers is the nearest thing it passes through. The ray runs diagonally, so the box around it
// is wide in two axes and a thing beside the ray can sit in that box without touching the ray.
TEST(Raycast, ShortRaysAnswerTheNearestWhateverOrderTheyMeetThingsIn) {
  enum Kind { Solid, Trigger, Sphere, Capsule, Body };
  struct Thing {
    Kind kind;
    float along;  // m along the ray to the thing's centre
    float aside;  // m off the ray, level
  };
  struct Case {
    const char* name;
    std::vector<Thing> things;
    QueryTriggers triggers;
    int nearest;  // index into things, -1: no hit
  };
  const Case cases[] = {
      {"two solids", {{Solid, 4, 0}, {Solid, 2, 0}}, QueryTriggers::Ignore, 1},
      {"a trigger before a solid", {{Solid, 3.5f, 0}, {Trigger, 1.5f, 0}}, QueryTriggers::Collide, 1},
      {"a trigger behind a solid", {{Trigger, 3.5f, 0}, {Solid, 1.5f, 0}}, QueryTriggers::Collide, 1},
      {"close behind one another", {{Solid, 3.6f, 0}, {Solid, 3.0f, 0}, {Sphere, 4.2f, 0}}, QueryTriggers::Ignore, 1},
      {"a trigger just before a solid", {{Solid, 3.6f, 0}, {Trigger, 3.0f, 0}}, QueryTriggers::Collide, 1},
      {"a trigger the ray ignores", {{Solid, 3.5f, 0}, {Trigger, 1.5f, 0}}, QueryTriggers::Ignore, 0},
      {"sphere, capsule and body",
       {{Sphere, 4, 0}, {Capsule, 3, 0}, {Body, 2.2f, 0}, {Solid, 3.6f, 0}},
       QueryTriggers::Ignore,
       2},
      {"a capsule nearest", {{Solid, 4, 0}, {Capsule, 1.8f, 0}}, QueryTriggers::Ignore, 1},
      {"beside the ray, inside its box", {{Solid, 4.2f, 0}, {Solid, 2, 1.2f}, {Trigger, 1, 1.2f}},
       QueryTriggers::Collide,
       0},
      {"a row of triggers", {{Trigger, 4.2f, 0}, {Trigger, 3.2f, 0}, {Trigger, 2.2f, 0}, {Trigger, 1.2f, 0}, {Solid, 2.7f, 0}},
       QueryTriggers::Collide,
       3},
      {"nothing reached", {{Solid, 6, 0}, {Trigger, 2, 1.2f}}, QueryTriggers::Collide, -1},
  };
  const Vec3 dir = glm::normalize(Vec3(1, 0, 1)), side = glm::normalize(Vec3(1, 0, -1));
  for (const Case& c : cases) {
    std::vector<int> order(c.things.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    do {
      std::string made;
      for (int i : order) made += std::to_string(i);
      SCOPED_TRACE(std::string(c.name) + ", made in the order " + made);
      PhysicsScene s;
      for (int i : order) {
        const Thing& t = c.things[i];
        const Vec3 at = dir * t.along + side * t.aside;
        const std::string name = "T" + std::to_string(i);
        GameObject* o = nullptr;
        switch (t.kind) {
          case Solid: o = s.staticBox(name, at, Vec3(0.5f)); break;
          case Trigger: o = s.trigger(name, at, Vec3(0.5f)); break;
          case Sphere:
            o = s.object(name, at);
            o->addComponent<SphereCollider>().radius = 0.25f;
            break;
          case Capsule: {
            o = s.object(name, at);
            auto& cap = o->addComponent<CapsuleCollider>();
            cap.radius = 0.25f;
            cap.height = 1.0f;
            break;
          }
          case Body: o = &s.bodyBox(name, at, Vec3(0.5f), 10)->gameObject(); break;
        }
        ASSERT_NE(o, nullptr);
      }
      RaycastHit hit;
      const bool found = Physics::raycast({0, 0, 0}, dir, 4.5f, hit, Physics::kAllLayers, c.triggers);
      ASSERT_EQ(found, c.nearest >= 0);
      if (!found) continue;
      EXPECT_EQ(hit.gameObject().name(), "T" + std::to_string(c.nearest));
      const float along = c.things[c.nearest].along;
      EXPECT_GT(hit.distance, along - 0.37f);
      EXPECT_LT(hit.distance, along - 0.24f);
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

// A traffic car looks 5 m ahead from its own position, triggers included: the ray starts inside
// its own body, its own trigger shells and the road's big volume, and must pass out of them all
// to answer the nearest thing ahead, on its own car or not. The car is turned (its heading falls
// in x and z) and pitched up, so the ray's box is wide in every axis and the ray climbs into what
// hangs just above its start.
TEST(Raycast, ALookAheadFromInsideACarAnswersTheNearestThingAhead) {
  enum Kind { Solid, Trigger, Car, Level };  // Level: a solid that keeps to the world's axes
  struct Thing {
    Kind kind;
    Vec3 at;  // in the car's frame (Level: from the ray's start, in the world's axes)
    Vec3 size;
  };
  struct Case {
    const char* name;
    std::vector<Thing> things;
    int plateLayer;        // the car's own front plate, 3 m ahead of its origin
    const char* nearest;   // nullptr: no hit
    float distance;
  };
  constexpr int kSensor = 12, kSeen = 3;
  const Case cases[] = {
      {"only what it starts inside", {}, kSensor, nullptr, 0},
      {"a car ahead", {{Car, {0, 0, 4}, {1.8f, 1.2f, 1}}}, kSensor, "T0", 3.5f},
      {"a trigger before a car", {{Car, {0, 0, 4}, {1.8f, 1.2f, 1}}, {Trigger, {0, 0, 2.5f}, Vec3(1)}}, kSensor, "T1", 2},
      {"a trigger behind a car made later", {{Trigger, {0, 0, 4.2f}, Vec3(1)}, {Car, {0, 0, 2.8f}, Vec3(1)}}, kSensor, "T1", 2.3f},
      {"things behind", {{Solid, {0, 0, -4}, Vec3(1)}, {Trigger, {0, 0, -3}, Vec3(1)}, {Car, {0, 0, -6}, Vec3(2)}}, kSensor,
       nullptr, 0},
      {"beside the ray, inside its box",
       {{Solid, {1.6f, 0, 2.5f}, Vec3(1)}, {Trigger, {-1.6f, 0.4f, 1.5f}, Vec3(1)}, {Car, {0, 0, 4.5f}, Vec3(1)}}, kSensor,
       "T2", 4},
      {"a sign it climbs into", {{Level, {0, 1.3f, 0}, {10, 2, 10}}, {Car, {0, 0, 4.5f}, Vec3(1)}}, kSensor, "T0",
       0.3f / std::sin(glm::radians(10.0f))},
      {"just within reach", {{Solid, {0, 0, 5.45f}, Vec3(1)}}, kSensor, "T0", 4.95f},
      {"just beyond reach", {{Solid, {0, 0, 5.55f}, Vec3(1)}}, kSensor, nullptr, 0},
      {"its own front plate, seen", {{Car, {0, 0, 4.5f}, Vec3(1)}}, kSeen, "Plate", 2.9f},
      {"its own front plate, on a layer it does not see", {{Car, {0, 0, 4.5f}, Vec3(1)}}, kSensor, "T0", 4},
  };
  const uint32_t mask = ~(1u << kSensor);
  const Vec3 start{40, 2, -25};
  const Quat pose = glm::angleAxis(glm::radians(210.0f), Vec3(0, 1, 0)) * glm::angleAxis(glm::radians(-10.0f), Vec3(1, 0, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsScene s;
    GameObject* car = s.object("Car", start, pose);
    auto& shell = car->addComponent<BoxCollider>();
    shell.center = {0, 0.2f, 0};
    shell.size = {1.8f, 0.6f, 4.2f};
    auto& rb = car->addComponent<Rigidbody>();
    rb.isKinematic = true;
    auto part = [&](const char* name, Vec3 at) {
      GameObject* o = s.engine.createObject(name, car);
      o->setLocalPosition(at);
      return o;
    };
    part("Cabin", {0, 1, -0.3f})->addComponent<BoxCollider>().size = {1.6f, 0.5f, 2};  // above the ray
    auto& near = part("NearMiss", {0, 0.5f, 0})->addComponent<BoxCollider>();
    near.size = {3, 1.5f, 6};
    near.isTrigger = true;
    auto& sound = part("Sound", {0, 0, 0.2f})->addComponent<SphereCollider>();
    sound.radius = 1.5f;
    sound.isTrigger = true;
    GameObject* plate = part("Plate", {0, 0.3f, 3});
    plate->setLayer(c.plateLayer);
    auto& pb = plate->addComponent<BoxCollider>();
    pb.size = {1.8f, 0.8f, 0.2f};
    pb.isTrigger = true;
    s.trigger("Road", start, Vec3(200, 40, 200))->setLayer(6);
    for (size_t i = 0; i < c.things.size(); ++i) {
      const Thing& t = c.things[i];
      const std::string name = "T" + std::to_string(i);
      const Vec3 at = t.kind == Level ? start + t.at : car->transformPoint(t.at);
      switch (t.kind) {
        case Solid: s.staticBox(name, at, t.size, pose); break;
        case Level: s.staticBox(name, at, t.size); break;
        case Trigger: {
          auto& b = s.object(name, at, pose)->addComponent<BoxCollider>();
          b.size = t.size;
          b.isTrigger = true;
          break;
        }
        case Car: {
          Rigidbody* other = s.bodyBox(name, at, t.size, 1000);
          other->gameObject().setRotation(pose);
          other->useGravity = false;
          break;
        }
      }
    }
    s.step();
    RaycastHit hit;
    const bool found = Physics::raycast(car->position(), car->forward(), 5, hit, mask, QueryTriggers::Collide);
    ASSERT_EQ(found, c.nearest != nullptr) << (found ? hit.gameObject().name() : "");
    if (!found) continue;
    EXPECT_EQ(hit.gameObject().name(), c.nearest);
    EXPECT_NEAR(hit.distance, c.distance, 2e-3f);
  }
}

}  // namespace
}  // namespace nm::test
