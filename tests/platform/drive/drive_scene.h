#pragma once
// A headless driving scene built in code: an engine with input and physics, a long flat road
// along +z (optionally a slope), and a car on four wheel colliders driven by a CarController,
// plus helpers that run the simulation and record what the car did.
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/drive/car_controller.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/shapes.h"
#include "platform/physics/wheel_collider.h"

namespace nm::test {

// Counts the fixed steps the engine runs and calls a hook in each (before the car's step when
// created first).
struct StepHook : Component {
  int steps = 0;
  std::function<void()> each;
  void fixedUpdate() override {
    ++steps;
    if (each) each();
  }
};

class DriveScene {
 public:
  DriveScene() : world(PhysicsWorld::of(engine)) {
    auto in = std::make_unique<Input>();
    input = in.get();
    engine.addSystem(std::move(in));
    hook = &engine.createObject("Hook")->addComponent<StepHook>();
  }

  // Runs whole frames until `seconds` of fixed steps have passed.
  void simulate(double seconds) {
    const int target = hook->steps + static_cast<int>(std::lround(seconds / Clock::kFixedStep));
    while (hook->steps < target) engine.frame(Clock::kFixedStep);
  }
  // Runs until `done` answers true or `limit` seconds have passed; answers the seconds taken, or
  // a negative number when the limit was reached.
  double simulateUntil(const std::function<bool()>& done, double limit) {
    const int start = hook->steps;
    const int stop = start + static_cast<int>(std::lround(limit / Clock::kFixedStep));
    while (hook->steps < stop) {
      engine.frame(Clock::kFixedStep);
      if (done()) return (hook->steps - start) * Clock::kFixedStep;
    }
    return -1;
  }

  // A flat road: the top surface at y = 0, `width` m wide, from z = -100 to z = length - 100.
  GameObject* road(float length = 9000, Quat rot = Quat(1, 0, 0, 0), float width = 40) {
    GameObject* g = engine.createObject("Road");
    g->setRotation(rot);
    g->setPosition(rot * Vec3(0, -0.5f, length * 0.5f - 100));
    g->setTag("track");
    g->addComponent<BoxCollider>().size = {width, 1, length};
    return g;
  }

  // A 1,250 kg mid-range car in code: body box 1.8 x 0.6 x 4.3 m, wheels of radius 0.33 m, the
  // controller's default engine, gearbox and brakes. `tune` may change the controller's settings
  // before the car comes to life.
  CarController* car(Vec3 pos, Quat rot = Quat(1, 0, 0, 0), float mass = 1250) {
    GameObject* root = engine.createObject("Car");
    root->setPosition(pos);
    root->setRotation(rot);
    root->setTag("Car");
    auto& box = root->addComponent<BoxCollider>();
    box.center = {0, 0.65f, 0};
    box.size = {1.8f, 0.6f, 4.3f};
    auto& body = root->addComponent<Rigidbody>();
    body.mass = mass;
    auto& cc = root->addComponent<CarController>();
    const Vec3 at[4] = {{-0.78f, 0.35f, 1.35f}, {0.78f, 0.35f, 1.35f}, {-0.78f, 0.35f, -1.3f}, {0.78f, 0.35f, -1.3f}};
    const char* names[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    Ref<WheelCollider>* slots[4] = {&cc.frontLeft, &cc.frontRight, &cc.rearLeft, &cc.rearRight};
    for (int i = 0; i < 4; ++i) {
      GameObject* w = engine.createObject(names[i], root);
      w->setLocalPosition(at[i]);
      auto& wc = w->addComponent<WheelCollider>();
      wc.radius = 0.33f;
      wc.suspensionDistance = 0.25f;
      *slots[i] = &wc;
    }
    return &cc;
  }

  Engine engine;
  PhysicsWorld& world;
  Input* input = nullptr;
  StepHook* hook = nullptr;
};

inline float kph(float metresPerSecond) { return metresPerSecond * 3.6f; }

}  // namespace nm::test
