#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "physics_scene.h"

namespace nm::test {
namespace {

// ---------------------------------------------------------------- triggers

GameObject* kinematicTrigger(PhysicsScene& s, const char* name, Vec3 pos) {
  GameObject* o = s.trigger(name, pos, Vec3(1));
  o->addComponent<Rigidbody>().isKinematic = true;
  return o;
}

TEST(Triggers, EnterAndExitOncePerOverlap) {
  const TwoPartyCase cases[] = {
      {"body driving through a static trigger",
       [](PhysicsScene& s, GameObject*& a, GameObject*& b) {
         a = s.trigger("A", {0, 0, 0}, {2, 2, 2});
         Rigidbody* rb = s.bodySphere("B", {0, 0, -5}, 0.5f, 1);
         rb->useGravity = false;
         rb->setVelocity({0, 0, 5});
         b = &rb->gameObject();
       },
       [](PhysicsScene&, GameObject*, GameObject*, int) {}, 100, 1, 1},
      {"two kinematic triggers brought together and apart",
       [](PhysicsScene& s, GameObject*& a, GameObject*& b) {
         a = kinematicTrigger(s, "A", {-3, 0, 0});
         b = kinematicTrigger(s, "B", {3, 0, 0});
       },
       [](PhysicsScene&, GameObject* a, GameObject* b, int step) {
         const float x = step < 50 ? 3 - step * 0.055f : 0.3f + (step - 50) * 0.055f;  // closest 0.6 apart
         a->setPosition({-x, 0, 0});
         b->setPosition({x, 0, 0});
       },
       100, 1, 1},
      {"a trigger moved by its pose over a static collider",
       [](PhysicsScene& s, GameObject*& a, GameObject*& b) {
         a = s.trigger("A", {0, 0, -4}, Vec3(1));
         b = s.staticBox("B", {0, 0, 0}, Vec3(1));
       },
       [](PhysicsScene&, GameObject* a, GameObject*, int step) { a->setPosition({0, 0, -4 + step * 0.1f}); },
       80, 1, 1},
      {"two triggers that no body moves, one moved by its pose",
       [](PhysicsScene& s, GameObject*& a, GameObject*& b) {
         a = s.trigger("A", {0, 0, -4}, Vec3(1));
         b = s.trigger("B", {0, 0, 0}, Vec3(1));
       },
       [](PhysicsScene&, GameObject* a, GameObject*, int step) { a->setPosition({0, 0, -4 + step * 0.1f}); },
       80, 1, 1},
      {"an object deactivated while inside and moved out gets no events",
       [](PhysicsScene& s, GameObject*& a, GameObject*& b) {
         a = s.trigger("A", {0, 0, 0}, {2, 2, 2});
         b = s.staticBox("B", {10, 0, 0}, Vec3(1));
         b->setActive(false);
       },
       [](PhysicsScene&, GameObject*, GameObject* b, int step) {
         if (step == 5) b->setPosition({0, 0, 0});
         if (step == 10) b->setPosition({10, 0, 0});
       },
       20, 0, 0},
  };
  for (const TwoPartyCase& c : cases)
    runTwoPartyCase(c, [](const EventLog& logA) {
      EXPECT_EQ(logA.count("collision"), 0);
      for (auto& e : logA.entries) EXPECT_EQ(e.other, "B");
    });
}

TEST(Triggers, DeactivatingOrDestroyingEndsOverlapsWithoutExitEvents) {
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "deactivated");
    PhysicsScene s;
    GameObject* zone = s.trigger("Zone", {0, 0, 0}, {4, 4, 4});
    auto& zoneLog = zone->addComponent<EventLog>();
    GameObject* visitor = s.staticBox("Visitor", {0, 0, 0}, Vec3(1));
    s.simulate(0.1);
    ASSERT_EQ(zoneLog.count("enter"), 1);
    if (destroy) {
      s.engine.destroy(visitor);
    } else {
      visitor->setActive(false);
    }
    s.simulate(0.5);
    EXPECT_EQ(zoneLog.count("exit"), 0);
    if (!destroy) {
      // Back inside: a new overlap begins.
      visitor->setActive(true);
      s.simulate(0.1);
      EXPECT_EQ(zoneLog.count("enter"), 2);
    }
  }
}

TEST(Triggers, EventsReachTheObjectThatCarriesTheBody) {
  PhysicsScene s;
  s.trigger("Zone", {0, 0, 0}, {2, 2, 2});
  Rigidbody* car = s.bodyBox("Car", {0, 0, -6}, Vec3(1), 1);
  car->useGravity = false;
  GameObject* sensor = s.engine.createObject("Sensor", &car->gameObject());
  auto& sc = sensor->addComponent<SphereCollider>();
  sc.isTrigger = true;
  sc.radius = 0.3f;
  auto& carLog = car->gameObject().addComponent<EventLog>();
  auto& sensorLog = sensor->addComponent<EventLog>();
  s.step();
  car->setVelocity({0, 0, 6});
  s.simulate(2.5);
  // The sensor (a trigger) meets the zone (a trigger); the body's own box meets it too.
  EXPECT_EQ(sensorLog.count("enter"), 1);
  EXPECT_EQ(sensorLog.count("exit"), 1);
  EXPECT_EQ(carLog.count("enter"), 2);
  EXPECT_EQ(carLog.count("exit"), 2);
}

TEST(Triggers, LayersThatDoNotCollideDoNotMeet) {
  PhysicsScene s;
  s.world.setLayerCollision(8, 9, false);
  GameObject* zone = s.trigger("Zone", {0, 0, 0}, {2, 2, 2});
  zone->setLayer(8);
  auto& log = zone->addComponent<EventLog>();
  GameObject* a = s.staticBox("OnNine", {0, 0, 0}, Vec3(1));
  a->setLayer(9);
  s.staticBox("OnZero", {0, 0, 0.2f}, Vec3(1));
  s.simulate(0.1);
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(log.entries[0].other, "OnZero");
}

// ---------------------------------------------------------------- collisions

TEST(Collisions, EnterReportsApproachSpeedContactPointsAndTheOtherTag) {
  for (float speed : {2.5f, 30.0f}) {
    SCOPED_TRACE(speed);
    PhysicsScene s;
    GameObject* wall = s.staticBox("Wall", {0, 1, 10.5f}, {10, 2, 1});  // face at z = 10
    wall->setTag("Barrier");
    auto& wallLog = wall->addComponent<EventLog>();
    Rigidbody* car = s.bodyBox("Car", {0, 1, 0}, {1.8f, 1, 4}, 1200);
    car->gameObject().setTag("Car");
    car->useGravity = false;
    auto& carLog = car->gameObject().addComponent<EventLog>();
    s.step();
    car->setVelocity({0, 0, speed});
    s.simulate(8.0 / speed + 1.0);
    ASSERT_EQ(carLog.count("collision"), 1);
    const Collision& c = carLog.collisions[0];
    EXPECT_EQ(c.collider->tag(), "Barrier");
    EXPECT_EQ(c.rigidbody, nullptr);
    EXPECT_NEAR(c.relativeSpeed, speed, speed * 0.05f);
    EXPECT_NEAR(glm::length(c.relativeVelocity), c.relativeSpeed, 1e-4);
    EXPECT_LT(c.relativeVelocity.z, 0);  // the wall comes at the car
    ASSERT_GT(c.contactCount, 0u);
    for (const ContactPoint& p : c.contacts()) {
      EXPECT_NEAR(p.point.z, 10, 0.05);  // on the wall's face
      EXPECT_LE(std::abs(p.point.x), 0.95f);
      EXPECT_NEAR(p.point.y, 1, 0.55);
      EXPECT_LT(p.normal.z, -0.9f);  // from the wall toward the car
    }
    ASSERT_EQ(wallLog.count("collision"), 1);
    EXPECT_EQ(wallLog.collisions[0].collider->tag(), "Car");
    EXPECT_EQ(wallLog.collisions[0].rigidbody, car);
    EXPECT_NEAR(wallLog.collisions[0].relativeSpeed, speed, speed * 0.05f);
    // The car did not pass through.
    EXPECT_LT(car->gameObject().position().z, 8.1f);
  }
}

TEST(Collisions, RestingContactEntersOnceAndAgainAfterABounce) {
  PhysicsScene s;
  s.staticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
  Rigidbody* box = s.bodyBox("Box", {0, 2, 0}, Vec3(1), 1);
  auto& log = box->gameObject().addComponent<EventLog>();
  s.simulate(3);
  EXPECT_EQ(log.count("collision"), 1);
  EXPECT_NEAR(log.collisions[0].relativeSpeed, std::sqrt(2 * 9.81f * 1.5f), 0.3f);
  box->setVelocity({0, 5, 0});
  s.simulate(3);
  EXPECT_EQ(log.count("collision"), 2);
}

// Many pairs touching in one step: the contact index grows past its first size and must still
// find a slot for every pair (a busy road lands dozens of cars at once).
TEST(Collisions, EveryPairOfACrowdedStepEntersOnce) {
  for (int boxes : {1, 40, 150}) {
    SCOPED_TRACE(boxes);
    PhysicsScene s;
    s.staticBox("Ground", {0, -0.5f, 0}, {400, 1, 400});
    std::vector<EventLog*> logs;
    for (int i = 0; i < boxes; ++i) {
      Rigidbody* box = s.bodyBox("Box" + std::to_string(i), {-180.0f + 3.0f * (i % 120), 0.6f, -150.0f + 3.0f * (i / 120)}, Vec3(1), 1);
      logs.push_back(&box->gameObject().addComponent<EventLog>());
    }
    s.simulate(1);
    for (int i = 0; i < boxes; ++i) EXPECT_EQ(logs[static_cast<size_t>(i)]->count("collision"), 1) << "box " << i;
  }
}

// A trigger against a body of two box colliders on child objects: a box deep inside the trigger
// and one that only grazes its face both enter; one beside it does not. The deep box settles
// its pair without the contact test, which must not decide the other box's pair for it.
TEST(Triggers, EachColliderOfABodyMeetsATriggerByItsOwnBox) {
  struct Case {
    const char* name;
    float secondX;  // the second box's centre; the trigger spans x in [-2, 2]
    std::vector<std::string> entered;
  };
  const Case cases[] = {
      {"the second box grazes the face", 2.45f, {"Deep", "Second"}},
      {"the second box beside the trigger", 2.6f, {"Deep"}},
      {"both boxes deep inside", 0.5f, {"Deep", "Second"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsScene s;
    GameObject* trigger = s.trigger("Trigger", {0, 0, 0}, {4, 4, 4});
    auto& log = trigger->addComponent<EventLog>();
    GameObject* root = s.object("Body", {0, 0, 0});
    auto& rb = root->addComponent<Rigidbody>();
    rb.isKinematic = true;
    GameObject* deep = s.object("Deep", {-0.5f, 0, 0}, Quat(1, 0, 0, 0), root);
    deep->addComponent<BoxCollider>().size = Vec3(1);
    GameObject* second = s.object("Second", {c.secondX, 0, 0}, Quat(1, 0, 0, 0), root);
    second->addComponent<BoxCollider>().size = Vec3(1);
    s.step(3);
    std::vector<std::string> entered;
    for (const auto& e : log.entries)
      if (e.kind == "enter") entered.push_back(e.other);
    std::sort(entered.begin(), entered.end());
    EXPECT_EQ(entered, c.entered);
    EXPECT_EQ(log.count("exit"), 0);
  }
}

// Boxes a hair apart never meet and boxes into each other always do, whichever way they are
// turned: faces, an edge or a corner toward a face, and two crossed edges; against a single
// collider and against the collider of a body. Two single boxes meet as Bullet's general convex
// test sees them, with edges and corners rounded by their 4 cm margin: a corner or crossed edges
// 2 cm into the other box do not meet yet, 4 cm in they do.
TEST(Triggers, BoxesJustApartOrJustIntoEachOtherInAnyPose) {
  const float r2 = std::sqrt(2.0f), r3 = std::sqrt(3.0f);
  struct Pose {
    const char* name;
    Quat trigger, box;
    float reach;   // the trigger's reach along +x plus the box's along -x, from their centres
    bool rounded;  // single boxes 2 cm into each other still apart
  };
  // Turns the corner (1, 1, 1) to point along -x.
  const Vec3 from = glm::normalize(Vec3(1, 1, 1)), to(-1, 0, 0);
  const Quat corner = glm::angleAxis(std::acos(glm::dot(from, to)), glm::normalize(glm::cross(from, to)));
  const Quat none(1, 0, 0, 0);
  const Pose poses[] = {
      {"faces", none, none, 1 + 0.5f, false},
      {"edge to face", none, glm::angleAxis(45 * kDegToRad, Vec3(0, 1, 0)), 1 + 0.5f * r2, false},
      {"corner to face", none, corner, 1 + 0.5f * r3, true},
      {"crossed edges", glm::angleAxis(45 * kDegToRad, Vec3(0, 0, 1)), glm::angleAxis(45 * kDegToRad, Vec3(0, 1, 0)),
       r2 + 0.5f * r2, true},
  };
  struct Gap {
    float gap;
    bool meets;
  };
  for (const Pose& pose : poses)
    for (const bool onBody : {false, true}) {
      std::vector<Gap> gaps = {{0.003f, false}, {onBody ? -0.003f : -0.04f, true}, {-0.3f, true}};
      if (!onBody && pose.rounded) gaps.push_back({-0.02f, false});
      for (const Gap& g : gaps) {
        SCOPED_TRACE(std::string(pose.name) + (onBody ? ", on a body" : "") + ", gap " + std::to_string(g.gap));
        PhysicsScene s;
        GameObject* zone = s.trigger("Zone", {0, 5, 0}, Vec3(2));
        zone->setRotation(pose.trigger);
        auto& log = zone->addComponent<EventLog>();
        GameObject* box = s.staticBox("Box", {pose.reach + g.gap, 5, 0}, Vec3(1), pose.box);
        if (onBody) box->addComponent<Rigidbody>().isKinematic = true;
        s.step(2);
        EXPECT_EQ(log.count("enter"), g.meets ? 1 : 0);
      }
    }
}

// A small box inside a long zone, far from the origin (a car's shell in its road segment's
// volume) meets it wherever it stands inside and only there: the zone is turned by 45 degrees,
// so a box beside it may lie inside its world box, and inside it if it stood unturned; one that
// pokes out of its roof or sits a hair above it or beside it is decided by the boxes' own
// extents. As a single collider, on a body and as a trigger of its own; and the other way about,
// the small box the trigger inside a solid zone.
TEST(Triggers, SmallBoxesInsideALongTurnedZoneMeetItThereOnly) {
  const Vec3 zoneAt(0, 0.8f, 2000), zoneSize(600, 8, 20);
  const Quat turn = glm::angleAxis(45 * kDegToRad, Vec3(0, 1, 0));
  const Vec3 along = turn * Vec3(1, 0, 0), across = turn * Vec3(0, 0, 1);
  const Vec3 size(1.82f, 0.73f, 0.25f);
  struct Case {
    const char* name;
    float x, y, z;  // along the zone, up from its centre, across it
    float yaw;      // degrees, from the zone's
    bool meets;
  };
  const float roof = zoneSize.y / 2, side = zoneSize.z / 2;
  const Case cases[] = {
      {"deep inside", 100, -0.5f, 0, 7, true},
      {"near its far end", -290, -0.5f, 3, -12, true},
      {"its top a little through the roof", 10, roof - 0.2f, 0, 0, true},
      {"a hair above the roof", 10, roof + size.y / 2 + 0.003f, 0, 0, false},
      {"just past its side", 50, -0.5f, side + size.z / 2 + 0.003f, 0, false},
      // Apart only along the zone's axes, not along the box's own.
      {"just past its side, turned", 50, -0.5f, side + (size.x + size.z) / 2 * std::sqrt(0.5f) + 0.003f, 45, false},
      {"beside it, inside its world box", 70.7f, -0.5f, 70.7f, 0, false},
  };
  for (const Case& c : cases)
    for (const std::string kind : {"single", "on a body", "trigger", "solid zone"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + kind);
      PhysicsScene s;
      GameObject* zone = s.trigger("Zone", zoneAt, zoneSize);
      zone->setRotation(turn);
      auto& log = zone->addComponent<EventLog>();
      const Vec3 at = zoneAt + along * c.x + Vec3(0, c.y, 0) + across * c.z;
      GameObject* box = s.staticBox("Box", at, size, turn * glm::angleAxis(c.yaw * kDegToRad, Vec3(0, 1, 0)));
      if (kind == "on a body") box->addComponent<Rigidbody>().isKinematic = true;
      if (kind == "trigger") box->getComponent<BoxCollider>()->isTrigger = true;
      if (kind == "solid zone") {
        zone->getComponent<BoxCollider>()->isTrigger = false;
        box->getComponent<BoxCollider>()->isTrigger = true;
      }
      s.step(2);
      EXPECT_EQ(log.count("enter"), c.meets ? 1 : 0);
      // Moved a little along the zone, as a car drives: the same answer.
      box->setPosition(at + along * 0.4f);
      s.step(1);
      EXPECT_EQ(log.count("enter") - log.count("exit"), c.meets ? 1 : 0);
    }
}

}  // namespace
}  // namespace nm::test
