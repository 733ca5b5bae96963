// How the garage's cars drive at motorway speeds, each template as the game builds it: a tap of
// the steering settles straight, lifting off at full lock does not spin, ABS keeps the wheels
// turning, and a scrape along the guardrail is one contact rather than a string of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game_content.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/shapes.h"
#include "platform/physics/wheel_collider.h"
#include "vehicle/car_control.h"

namespace nm::test {
namespace {

// Every car of the garage but the truck head, which drives as a truck.
const char* const kCars[] = {"Cars/car1Prefab", "Cars/car2Prefab", "Cars/car3Prefab", "Cars/car4Prefab",
                             "Cars/car5Prefab", "Cars/car6Prefab", "Cars/car7Prefab", "Cars/car8Prefab"};

// Degrees between where the car points and where it goes over the ground.
float sideslipOf(const GameObject& o, const CarController& cc) {
  Vec3 v = cc.body()->velocity();
  v.y = 0;
  if (glm::length(v) < 2) return 0;
  return std::atan2(glm::dot(v, o.right()), std::abs(glm::dot(v, o.forward()))) * kRadToDeg;
}

float headingOf(const GameObject& o) {
  const Vec3 f = o.forward();
  return std::atan2(f.x, f.z) * kRadToDeg;
}

// One car of the garage on a long straight road, driven through the input axes.
struct Drive {
  // The road is wide enough for a full-lock circle at motorway speed.
  explicit Drive(const char* path, float roadLength = 12000) {
    s.road(roadLength, Quat(1, 0, 0, 0), 2000);
    obj = spawn(s, path);
    if (obj) cc = obj->getComponent<CarController>();
    s.simulate(1);
  }
  // Full throttle up to `kph`, then hold it there for a moment with the pedal.
  bool reach(float kph) {
    s.input->setAxis("Vertical", 1);
    if (s.simulateUntil([&] { return cc->speed() >= kph; }, 40) < 0) return false;
    cruise(kph, 1.0);
    return true;
  }
  void cruise(float kph, double seconds) {
    auto before = s.hook->each;
    s.hook->each = [&, kph] { s.input->setAxis("Vertical", std::clamp((kph - cc->speed()) * 0.3f, -0.3f, 1.0f)); };
    s.simulate(seconds);
    s.hook->each = before;
  }
  DriveScene s;
  GameObject* obj = nullptr;
  CarController* cc = nullptr;
};

TEST(CarHandling, ATapOfTheSteeringAt130KphEndsStraightOnTheNewLine) {
  for (const char* path : kCars) {
    SCOPED_TRACE(path);
    Drive d(path);
    ASSERT_TRUE(d.cc);
    ASSERT_TRUE(d.reach(130));
    const float h0 = headingOf(*d.obj);
    const float x0 = d.obj->position().x;
    // A 0.2 s full tap to the right, then hands off, the speed held with the pedal.
    float peak = 0, settledAt = -1, t = 0;
    d.s.hook->each = [&] {
      t += 0.02f;
      d.s.input->setAxis("Horizontal", t <= 0.2f ? 1.0f : 0.0f);
      d.s.input->setAxis("Vertical", std::clamp((130 - d.cc->speed()) * 0.3f, -0.3f, 1.0f));
      const float off = std::abs(headingOf(*d.obj) - h0);
      peak = std::max(peak, off);
      if (off > 0.2f) settledAt = -1;
      else if (settledAt < 0) settledAt = t;
    };
    d.s.simulate(3);
    const float moved = d.obj->position().x - x0;
    std::printf("%s: tap at 130 km/h turns %.2f deg, back within 0.2 deg after %.2f s, %.2f m over\n", path, peak,
                settledAt, moved);
    EXPECT_GT(peak, 0.5f) << "the tap turned the car";
    EXPECT_GT(moved, 0.2f) << "and moved it over";
    EXPECT_NEAR(headingOf(*d.obj), h0, 0.2f) << "it ends straight";
    EXPECT_GT(settledAt, 0);
    EXPECT_LT(settledAt, 2.0f);
    // Straight means no more drift: one more second adds almost nothing sideways.
    const float x1 = d.obj->position().x;
    d.s.simulate(1);
    EXPECT_NEAR(d.obj->position().x, x1, 0.15f);
  }
}

TEST(CarHandling, LiftingOffAtFullLockDoesNotSpin) {
  for (const char* path : kCars) {
    for (float kph : {80.0f, 120.0f, 150.0f}) {
      SCOPED_TRACE(testing::Message() << path << " at " << kph << " km/h");
      Drive d(path);
      ASSERT_TRUE(d.cc);
      ASSERT_TRUE(d.reach(kph));
      const float h0 = headingOf(*d.obj);
      float worst = 0;
      d.s.hook->each = [&] { worst = std::max(worst, std::abs(sideslipOf(*d.obj, *d.cc))); };
      d.s.input->setAxis("Vertical", 0);
      d.s.input->setAxis("Horizontal", 1);
      d.s.simulate(4);
      float turned = headingOf(*d.obj) - h0;
      if (turned < 0) turned += 360;
      std::printf("%s: full lock and lift-off at %.0f km/h: sideslip peaks at %.1f deg, turned %.0f deg, %.0f km/h left\n",
                  path, kph, worst, turned, d.cc->speed());
      EXPECT_LT(worst, 8.0f);
      EXPECT_GT(turned, 20.0f) << "it still turns";
    }
  }
}

TEST(CarHandling, FullLockAtMotorwaySpeedAsksForLessGripThanInTown) {
  // With buttons the thumb gives full lock or none: at 200 km/h that must be a measured turn,
  // at 80 km/h still the tyres' whole grip.
  struct Case {
    float kph;
    float minG, maxG;  // lateral acceleration held at full lock
  } cases[] = {{80, 0.85f, 1.3f}, {200, 0.35f, 0.7f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kph);
    Drive d("Cars/car8Prefab");  // the supercar: the one that gets past 200
    ASSERT_TRUE(d.cc);
    ASSERT_TRUE(d.reach(c.kph));
    d.s.hook->each = [&] { d.s.input->setAxis("Vertical", std::clamp((c.kph - d.cc->speed()) * 0.3f, -0.3f, 1.0f)); };
    d.s.input->setAxis("Horizontal", 1);
    d.s.simulate(1.5);
    const float v = glm::length(d.cc->body()->velocity());
    const float g = v * std::abs(glm::dot(d.cc->body()->angularVelocity(), Vec3(0, 1, 0))) / 9.81f;
    std::printf("car8 at full lock, %.0f km/h: %.2f g\n", c.kph, g);
    EXPECT_GE(g, c.minG);
    EXPECT_LE(g, c.maxG);
  }
}

TEST(CarHandling, AbsKeepsTheWheelsTurningUnderFullBraking) {
  for (const char* path : kCars) {
    for (float kph : {60.0f, 140.0f}) {
      SCOPED_TRACE(testing::Message() << path << " from " << kph << " km/h");
      float metres[2] = {0, 0};
      float worstSlip[2] = {0, 0};
      for (int abs = 1; abs >= 0; --abs) {
        Drive d(path);
        ASSERT_TRUE(d.cc);
        d.cc->antiLockBrakes = abs;
        ASSERT_TRUE(d.reach(kph));
        const Vec3 start = d.obj->position();
        float slip = 0;
        d.s.hook->each = [&] {
          if (d.cc->speed() < 15) return;
          for (int i = 0; i < 4; ++i) {
            WheelHit hit;
            if (d.cc->wheel(i)->GetGroundHit(hit)) slip = std::max(slip, -hit.forwardSlip);
          }
        };
        d.s.input->setAxis("Vertical", -1);
        ASSERT_GT(d.s.simulateUntil([&] { return d.cc->speed() < 0.5f; }, 20), 0);
        metres[abs] = d.obj->position().z - start.z;
        worstSlip[abs] = slip;
        EXPECT_NEAR(d.obj->position().x, start.x, 1.0f);
      }
      std::printf("%s: full braking from %.0f km/h stops in %.1f m with ABS (wheel slip up to %.2f m/s), %.1f m without (%.1f m/s)\n",
                  path, kph, metres[1], worstSlip[1], metres[0], worstSlip[0]);
      EXPECT_LT(worstSlip[1], 1.5f) << "no wheel locks with ABS";
      EXPECT_GT(worstSlip[0], 5.0f) << "without it they do";
      EXPECT_LT(metres[1], metres[0]);
    }
  }
}


// Counts the collisions that begin between the car and a set of colliders.
struct ContactCounter : Component {
  std::vector<const Collider*> with;
  int enters = 0;
  float speeds = 0;  // sum of the reported relative speeds, m/s
  void onCollisionEnter(const Collision& c) override {
    if (std::find(with.begin(), with.end(), c.collider) == with.end()) return;
    ++enters;
    speeds += c.relativeSpeed;
  }
};

// The road surface and the guardrails of a road segment template, as its file sets them (pose,
// box, friction), without the rest of the segment (scenery, triggers, traffic and their scripts).
std::vector<GameObject*> railsOf(DriveScene& s, const std::string& path, float z) {
  std::vector<GameObject*> rails;
  nlohmann::json seg;
  std::ifstream(std::string(NEARMISS_CONTENT_DIR) + "/" + path + ".prefab") >> seg;
  auto vec = [](const nlohmann::json& j, Vec3 fallback) {
    return j.is_array() && j.size() == 3 ? Vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>()) : fallback;
  };
  for (const nlohmann::json& o : seg.value("children", nlohmann::json::array())) {
    const std::string name = o.value("name", "");
    if (name != "Road" && name.rfind("Barrier", 0) != 0) continue;
    GameObject* g = s.engine.createObject(name);
    g->setPosition(vec(o.value("position", nlohmann::json()), Vec3(0)) + Vec3(0, 0, z));
    g->setEulerAngles(vec(o.value("rotation", nlohmann::json()), Vec3(0)));
    g->setTag(o.value("tag", "Untagged"));
    for (const nlohmann::json& c : o.value("components", nlohmann::json::array())) {
      if (c.value("type", "") != "BoxCollider") continue;
      const nlohmann::json& f = c.value("fields", nlohmann::json::object());
      auto& box = g->addComponent<BoxCollider>();
      box.size = vec(f.value("size", nlohmann::json()), Vec3(1));
      box.center = vec(f.value("center", nlohmann::json()), Vec3(0));
      box.friction = f.value("friction", box.friction);
    }
    if (name == "BarrierRight") rails.push_back(g);
  }
  return rails;
}

TEST(CarHandling, ScrapingTheGuardrailAt150KphIsOneLongContact) {
  // The guardrails of three road segments, end to end (the rail has joints between them), and the car
  // pressed against the right-hand rail at 150 km/h for three seconds with the steering held a
  // little toward it.
  for (const char* path : kCars) {
    SCOPED_TRACE(path);
    DriveScene s;
    std::vector<GameObject*> rails;
    for (int i = 0; i < 3; ++i)
      for (GameObject* r : railsOf(s, "Road/fields", 252.0f * i)) rails.push_back(r);
    ASSERT_EQ(rails.size(), 3u);
    GameObject* car = spawn(s, path, {7.0f, -2.15f, 0}, glm::angleAxis(2.0f * kDegToRad, Vec3(0, 1, 0)));
    ASSERT_TRUE(car);
    auto* cc = car->getComponent<CarController>();
    auto* rules = car->getComponent<CarControl>();
    auto& counter = car->addComponent<ContactCounter>();
    s.simulate(0.5);
    cc->body()->setVelocity(car->forward() * (150 / 3.6f));
    int steps = 0;
    float slowest = 1e9f;
    s.hook->each = [&] {
      s.input->setAxis("Horizontal", 0.3f);
      s.input->setAxis("Vertical", std::clamp((150 - cc->speed()) * 0.3f, 0.0f, 1.0f));
      if (counter.enters > 0) {
        ++steps;
        slowest = std::min(slowest, cc->speed());
      }
    };
    // Every collider of the three segments' right-hand rails counts.
    for (GameObject* rail : rails) {
      std::vector<Collider*> parts;
      rail->getComponentsInChildren(parts, true);
      ASSERT_FALSE(parts.empty());
      counter.with.insert(counter.with.end(), parts.begin(), parts.end());
    }
    const float hp0 = rules->hitPoints;
    s.simulateUntil([&] { return steps * 0.02f >= 3.0f; }, 6);
    std::printf("%s: 3 s along the rail at 150 km/h: %d contacts, %.0f hit points, slowest %.0f km/h, %.1f m from the rail\n",
                path, counter.enters, hp0 - rules->hitPoints, slowest, 8.45f - car->position().x);
    EXPECT_GE(counter.enters, 1) << "it did touch the rail";
    EXPECT_LE(counter.enters, 3);
    EXPECT_LT(hp0 - rules->hitPoints, 150) << "a scrape is not a crash";
    EXPECT_GT(slowest, 110) << "it slides along instead of being caught";
    EXPECT_TRUE(rules->isAlife);
  }
}

}  // namespace
}  // namespace nm::test
