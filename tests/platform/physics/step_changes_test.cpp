// What game code changes between two steps (a collider's fields, written directly; an object's
// scale, parent or layer, set through its object) is seen on the very next step, however long
// nothing changed before it.
#include <gtest/gtest.h>

#include <functional>

#include "physics_scene.h"

namespace nm::test {
namespace {

// A trigger zone, 1 m across at the origin, two levels below the scene root; a kinematic probe
// box beside it, apart from it by half a metre.
struct Rig {
  GameObject* grand = nullptr;
  GameObject* parent = nullptr;
  GameObject* zone = nullptr;
  BoxCollider* zoneBox = nullptr;
  GameObject* probe = nullptr;
  GameObject* spare = nullptr;  // an empty object beside the chain, unscaled
  EventLog* log = nullptr;

  explicit Rig(PhysicsScene& s) {
    grand = s.object("Grand", {0, 0, 0});
    parent = s.object("Parent", {0, 0, 0}, Quat(1, 0, 0, 0), grand);
    zone = s.object("Zone", {0, 0, 0}, Quat(1, 0, 0, 0), parent);
    zoneBox = &zone->addComponent<BoxCollider>();
    zoneBox->isTrigger = true;
    log = &zone->addComponent<EventLog>();
    probe = s.object("Probe", {1.5f, 0, 0});
    probe->addComponent<BoxCollider>();
    probe->addComponent<Rigidbody>().isKinematic = true;
    spare = s.object("Spare", {0, 0, 0});
  }
};

TEST(StepChanges, AChangeBetweenTwoQuietStepsIsSeenOnTheNextStep) {
  struct Case {
    const char* name;
    std::function<void(PhysicsScene&, Rig&)> setup;  // before the first step
    std::function<void(PhysicsScene&, Rig&, int step)> change;  // before each step; the zone must meet the probe from step 8 on
  };
  const Case cases[] = {
      {"the zone's own scale", nullptr,
       [](PhysicsScene&, Rig& r, int step) {
         if (step == 8) r.zone->setLocalScale(Vec3(3));
       }},
      {"its parent's scale", nullptr,
       [](PhysicsScene&, Rig& r, int step) {
         if (step == 8) r.parent->setLocalScale(Vec3(3));
       }},
      {"its grandparent's scale", nullptr,
       [](PhysicsScene&, Rig& r, int step) {
         if (step == 8) r.grand->setLocalScale(Vec3(3, 1, 1));
       }},
      {"moved under a scaled object", [](PhysicsScene&, Rig& r) { r.spare->setLocalScale(Vec3(3)); },
       [](PhysicsScene&, Rig& r, int step) {
         if (step == 8) r.zone->setParent(r.spare, false);
       }},
      {"moved under another object, which is scaled later",
       nullptr,
       [](PhysicsScene&, Rig& r, int step) {
         if (step == 3) r.zone->setParent(r.spare, false);
         if (step == 8) r.spare->setLocalScale(Vec3(3));
       }},
      {"its box's size, written", nullptr,
       [](PhysicsScene&, Rig& r, int step) {
         if (step == 8) r.zoneBox->size = Vec3(3);
       }},
      {"its box's centre, written", nullptr,
       [](PhysicsScene&, Rig& r, int step) {
         if (step == 8) r.zoneBox->center = Vec3(0.8f, 0, 0);
       }},
      {"the probe put on a layer that meets the zone",
       [](PhysicsScene& s, Rig& r) {
         s.world.setLayerCollision(0, 9, false);
         r.probe->setLayer(9);
         r.probe->setPosition({0.5f, 0, 0});
       },
       [](PhysicsScene&, Rig& r, int step) {
         if (step == 8) r.probe->setLayer(0);
       }},
      {"the zone put on a layer that meets the probe",
       [](PhysicsScene& s, Rig& r) {
         s.world.setLayerCollision(0, 9, false);
         r.zone->setLayer(9);
         r.probe->setPosition({0.5f, 0, 0});
       },
       [](PhysicsScene&, Rig& r, int step) {
         if (step == 8) r.zone->setLayer(0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsScene s;
    Rig r(s);
    if (c.setup) c.setup(s, r);
    [&] {
      for (int step = 0; step < 12; ++step) {
        c.change(s, r, step);
        s.step();
        ASSERT_EQ(r.log->count("enter"), step >= 8 ? 1 : 0) << "after step " << step;
      }
    }();
    EXPECT_EQ(r.log->count("exit"), 0);
  }
}

// The other way: the scale that made the zone meet the probe is taken back, or the probe is put
// back on a layer the zone does not meet, and the next step ends the overlap.
TEST(StepChanges, TakingAChangeBackEndsTheOverlapOnTheNextStep) {
  struct Case {
    const char* name;
    std::function<void(Rig&, bool on)> set;
  };
  const Case cases[] = {
      {"parent's scale", [](Rig& r, bool on) { r.parent->setLocalScale(Vec3(on ? 3.0f : 1.0f)); }},
      {"box's size", [](Rig& r, bool on) { r.zoneBox->size = Vec3(on ? 3.0f : 1.0f); }},
      {"probe's layer", [](Rig& r, bool on) { r.probe->setLayer(on ? 0 : 9); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsScene s;
    s.world.setLayerCollision(0, 9, false);
    Rig r(s);
    if (std::string(c.name) == "probe's layer") r.probe->setPosition({0.5f, 0, 0});
    c.set(r, true);
    s.step(5);
    EXPECT_EQ(r.log->count("enter"), 1);
    c.set(r, false);
    s.step();
    EXPECT_EQ(r.log->count("exit"), 1);
    s.step(5);
    EXPECT_EQ(r.log->count("enter"), 1);
    EXPECT_EQ(r.log->count("exit"), 1);
  }
}

}  // namespace
}  // namespace nm::test

namespace nm::test {
namespace {

// A solid body switched to kinematic by a write between two steps follows its pose from the next
// step on, reads the velocity of its moves (and none while it stands), and pushes what it meets
// with that velocity; switched back, it is dynamic again from the next step.
TEST(StepChanges, ABodySwitchedToKinematicBetweenStepsMovesAndPushesByItsPose) {
  PhysicsScene s;
  s.staticBox("Ground", {0, -0.5f, 0}, {200, 1, 200});
  Rigidbody* paddle = s.bodyBox("Paddle", {0, 0.5f, 0}, Vec3(1), 5);
  Rigidbody* crate = s.bodyBox("Crate", {0, 0.5f, 4}, Vec3(1), 20);
  s.simulate(0.5);  // both settle
  paddle->isKinematic = true;
  s.step();
  s.step(3);  // standing: no velocity at all
  EXPECT_EQ(paddle->velocity(), Vec3(0));
  EXPECT_LT(glm::length(paddle->angularVelocity()), 1e-3f);
  const Vec3 start = paddle->gameObject().position();
  for (int k = 0; k < 40; ++k) {
    paddle->gameObject().setPosition(start + Vec3(0, 0, 0.1f * static_cast<float>(k + 1)));  // 5 m/s along +z
    s.step();
    EXPECT_NEAR(paddle->gameObject().position().z, start.z + 0.1f * static_cast<float>(k + 1), 1e-5f);
    if (k == 5) {
      EXPECT_NEAR(paddle->velocity().z, 5, 0.01f);
      EXPECT_NEAR(crate->gameObject().position().z, 4, 1e-3f);  // not reached yet
    }
  }
  // Pushed ahead by a body that nothing pushes back.
  EXPECT_GT(crate->gameObject().position().z, start.z + 4.5f);
  EXPECT_GT(crate->velocity().z, 3);
  paddle->isKinematic = false;
  s.step();
  EXPECT_LT(glm::length(paddle->velocity()), 0.5f);  // dynamic again, from rest
  s.simulate(0.5);
  EXPECT_NEAR(paddle->gameObject().position().y, 0.5f, 0.05f);  // on the ground, under gravity
}

}  // namespace
}  // namespace nm::test

namespace nm::test {
namespace {

// A body's box in the broadphase follows what changed between two steps, on the very next step:
// a collider moved within the body (a changed shape, the same pose) and the body put elsewhere,
// each onto a wall it then meets.
TEST(StepChanges, ABodysBoxFollowsItsShapeAndPoseOnTheNextStep) {
  struct Case {
    const char* name;
    std::function<void(GameObject& body, GameObject& arm)> change;
  };
  const Case cases[] = {
      {"an arm moved within the body", [](GameObject&, GameObject& arm) { arm.setLocalPosition({2.6f, 0, 0}); }},
      {"the body put by the wall", [](GameObject& body, GameObject&) { body.setPosition({2.6f, 0, 0}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsScene s;
    s.staticBox("Wall", {3.5f, 0, 0}, Vec3(1));
    GameObject* body = s.object("Mover", {0, 0, 0});
    auto& rb = body->addComponent<Rigidbody>();
    rb.useGravity = false;
    auto* log = &body->addComponent<EventLog>();
    GameObject* arm = s.object("Arm", {0, 0, 0}, Quat(1, 0, 0, 0), body);
    arm->addComponent<BoxCollider>();
    s.step(4);  // awake and still, its box where it is
    ASSERT_EQ(log->count("collision"), 0);
    c.change(*body, *arm);
    s.step();
    EXPECT_EQ(log->count("collision"), 1) << "the step met the wall from its new box";
  }
}

}  // namespace
}  // namespace nm::test
