#pragma once
// A headless physics scene built in code: an engine with its physics world, helpers to make
// bodies and colliders, and simulate(seconds) in fixed steps.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/shapes.h"
#include "platform/physics/wheel_collider.h"

namespace nm::test {

// Counts the fixed steps the engine runs.
struct StepCounter : Component {
  int steps = 0;
  void fixedUpdate() override { ++steps; }
};

// Writes down every physics event it receives.
struct EventLog : Component {
  struct Entry {
    std::string kind;   // "enter", "exit", "collision"
    std::string other;  // the other collider's object name
  };
  std::vector<Entry> entries;
  std::vector<Collision> collisions;  // copies, valid while the colliders live
  void onTriggerEnter(Collider& o) override { entries.push_back({"enter", o.gameObject().name()}); }
  void onTriggerExit(Collider& o) override { entries.push_back({"exit", o.gameObject().name()}); }
  void onCollisionEnter(const Collision& c) override {
    entries.push_back({"collision", c.gameObject().name()});
    collisions.push_back(c);
  }
  int count(const std::string& kind) const {
    int n = 0;
    for (auto& e : entries) n += e.kind == kind ? 1 : 0;
    return n;
  }
};

class PhysicsScene {
 public:
  PhysicsScene() : world(PhysicsWorld::of(engine)) {
    counter = &engine.createObject("StepCounter")->addComponent<StepCounter>();
  }

  // Runs whole frames until `seconds` of fixed steps have passed.
  void simulate(double seconds) {
    const int target = counter->steps + static_cast<int>(std::lround(seconds / Clock::kFixedStep));
    while (counter->steps < target) engine.frame(Clock::kFixedStep);
  }
  void step(int n = 1) { simulate(n * Clock::kFixedStep); }

  GameObject* object(const std::string& name, Vec3 pos, Quat rot = Quat(1, 0, 0, 0), GameObject* parent = nullptr) {
    GameObject* o = engine.createObject(name, parent);
    o->setPosition(pos);
    o->setRotation(rot);
    return o;
  }
  GameObject* staticBox(const std::string& name, Vec3 pos, Vec3 size, Quat rot = Quat(1, 0, 0, 0)) {
    GameObject* o = object(name, pos, rot);
    o->addComponent<BoxCollider>().size = size;
    return o;
  }
  GameObject* trigger(const std::string& name, Vec3 pos, Vec3 size) {
    GameObject* o = object(name, pos);
    auto& b = o->addComponent<BoxCollider>();
    b.size = size;
    b.isTrigger = true;
    return o;
  }
  Rigidbody* bodyBox(const std::string& name, Vec3 pos, Vec3 size, float mass) {
    GameObject* o = object(name, pos);
    o->addComponent<BoxCollider>().size = size;
    auto& rb = o->addComponent<Rigidbody>();
    rb.mass = mass;
    return &rb;
  }
  Rigidbody* bodySphere(const std::string& name, Vec3 pos, float radius, float mass) {
    GameObject* o = object(name, pos);
    o->addComponent<SphereCollider>().radius = radius;
    auto& rb = o->addComponent<Rigidbody>();
    rb.mass = mass;
    return &rb;
  }

  Engine engine;
  PhysicsWorld& world;
  StepCounter* counter = nullptr;
};

// A 1,200 kg car on four wheel colliders: body box 1.8 x 0.6 x 4.2 m, wheels of radius 0.35 m
// at (+-0.8, 0.3, +-1.3) with 0.3 m of travel.
struct CarRig {
  Rigidbody* body = nullptr;
  WheelCollider* wheels[4] = {};  // front left, front right, rear left, rear right

  static CarRig make(PhysicsScene& s, Vec3 pos, Quat rot, const WheelFrictionCurve& curve, float mass = 1200) {
    CarRig car;
    GameObject* root = s.object("Car", pos, rot);
    root->setTag("Car");
    auto& box = root->addComponent<BoxCollider>();
    box.center = {0, 0.55f, 0};
    box.size = {1.8f, 0.6f, 4.2f};
    car.body = &root->addComponent<Rigidbody>();
    car.body->mass = mass;
    car.body->setCenterOfMass({0, 0.35f, 0});
    const Vec3 at[4] = {{-0.8f, 0.3f, 1.3f}, {0.8f, 0.3f, 1.3f}, {-0.8f, 0.3f, -1.3f}, {0.8f, 0.3f, -1.3f}};
    for (int i = 0; i < 4; ++i) {
      GameObject* w = s.engine.createObject("Wheel" + std::to_string(i), root);
      w->setLocalPosition(at[i]);
      auto& wc = w->addComponent<WheelCollider>();
      wc.radius = 0.35f;
      wc.suspensionDistance = 0.3f;
      wc.forwardFriction = curve;
      wc.sidewaysFriction = curve;
      car.wheels[i] = &wc;
    }
    return car;
  }
  void brake(float torque) {
    for (auto* w : wheels) w->brakeTorque = torque;
  }
  void drive(float torqueRear) {
    wheels[2]->motorTorque = torqueRear;
    wheels[3]->motorTorque = torqueRear;
  }
};

// Two parties "A" and "B" built, then moved over `steps`, each expected to see the same enters
// and exits.
struct TwoPartyCase {
  const char* name;
  std::function<void(PhysicsScene&, GameObject*& a, GameObject*& b)> build;
  std::function<void(PhysicsScene&, GameObject* a, GameObject* b, int step)> move;
  int steps;
  int enters, exits;  // expected at each party
};

// Runs one case in a fresh scene (each party with an EventLog) and checks both parties' counts;
// `more` sees A's log afterwards.
inline void runTwoPartyCase(const TwoPartyCase& c, const std::function<void(const EventLog& a)>& more = {}) {
  SCOPED_TRACE(c.name);
  PhysicsScene s;
  GameObject *a = nullptr, *b = nullptr;
  c.build(s, a, b);
  auto& logA = a->addComponent<EventLog>();
  auto& logB = b->addComponent<EventLog>();
  for (int i = 0; i < c.steps; ++i) {
    c.move(s, a, b, i);
    s.step();
  }
  EXPECT_EQ(logA.count("enter"), c.enters);
  EXPECT_EQ(logA.count("exit"), c.exits);
  EXPECT_EQ(logB.count("enter"), c.enters);
  EXPECT_EQ(logB.count("exit"), c.exits);
  if (more) more(logA);
}

}  // namespace nm::test
