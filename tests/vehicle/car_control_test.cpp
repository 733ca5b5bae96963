// The player car's rules, through real physics: damage from impacts, death, and the two rewards.
#include <gtest/gtest.h>

#include <filesystem>

#include "physics_scene.h"
#include "platform/drive/car_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/shake/camera_shake.h"
#include "platform/store/save_store.h"
#include "vehicle/car_control.h"

using namespace nm;
using nm::test::PhysicsScene;

namespace {

// Holds the car at a set velocity, so a pass or an impact happens at a known speed.
struct Cruise : Component {
  Vec3 velocity{0};
  bool hold = true;
  // Rewriting the velocity on each fixed step cancels what drag, handbrake or gravity did in
  // between; with hold off, physics alone moves the body.
  void fixedUpdate() override {
    if (hold)
      if (auto* b = gameObject().getComponent<Rigidbody>()) b->setVelocity(velocity);
  }
};

// A scene with a save store, the camera shake, the two reward labels and a car body: a box
// 1.8 x 1.2 x 4.2 m around its origin, so its underside lies 0.6 m below the origin.
struct Rig {
  // The labels must exist before CarControl is added, because the tests expect it to have linked
  // them without any step.
  explicit Rig(const std::string& name, Vec3 carAt = {0, 1, 0}, bool gravity = false) {
    path = std::filesystem::temp_directory_path() / ("nearmiss-carcontrol-" + std::to_string(::getpid()) + "-" + name + ".db");
    std::filesystem::remove(path);
    store = std::make_unique<Store>(path.string());
    setSaveStore(store.get());
    shake = new CameraShake();
    scene.engine.addSystem(std::unique_ptr<System>(shake));
    closeMoney = scene.engine.createObject("closeMoney");
    clearStage = scene.engine.createObject("clearStage");
    GameObject* root = scene.object("Car", carAt);
    root->setTag("Car");
    root->addComponent<BoxCollider>().size = {1.8f, 1.2f, 4.2f};
    auto& rb = root->addComponent<Rigidbody>();
    rb.mass = 1200;
    rb.useGravity = gravity;
    rb.freezeRotation = true;
    car = &root->addComponent<CarController>();
    cruise = &root->addComponent<Cruise>();
    // Holding the velocity at zero would undo the fall on each fixed step, so a car under gravity
    // is let go.
    cruise->hold = !gravity;
    cc = &root->addComponent<CarControl>();
    for (const char* name : {"Fire", "Smoke"}) {
      GameObject* fx = scene.engine.createObject(name, root);
      fx->setActive(false);
      (std::string(name) == "Fire" ? cc->fire : cc->smoke) = fx;
    }
  }
  ~Rig() {
    // Cleared before the members go, so nothing torn down with scene finds a save store set; scene
    // itself is destroyed before store because it is declared after it.
    setSaveStore(nullptr);
    std::filesystem::remove(path);
  }
  GameObject* volume(const std::string& name, const std::string& tag, Vec3 pos, Vec3 size = {8, 4, 2}) {
    GameObject* t = scene.trigger(name, pos, size);
    t->setTag(tag);
    return t;
  }
  // Drives into a wall 5 m ahead at `speed` m/s and lets the contact settle.
  void crashInto(const std::string& tag, float speed) {
    // The wall's near face is at z = 5.5 and the car's front at 2.1, which leaves a run-up of 3.4
    // m: about 1.9 s at 1.8 m/s.
    scene.staticBox("Wall", {0, 1, 6}, {10, 3, 1})->setTag(tag);
    cruise->velocity = {0, 0, speed};
    for (int i = 0; i < 600; ++i) {
      scene.step();
      if (car->body()->velocity().z < speed * 0.5f) break;  // the wall stopped us
    }
    cruise->hold = false;
    scene.simulate(0.2);
  }
  void cruiseAt(float kph) { cruise->velocity = {0, 0, kph / 3.6f}; }

  std::filesystem::path path;
  std::unique_ptr<Store> store;
  PhysicsScene scene;
  CameraShake* shake = nullptr;
  GameObject* closeMoney = nullptr;
  GameObject* clearStage = nullptr;
  CarController* car = nullptr;
  Cruise* cruise = nullptr;
  CarControl* cc = nullptr;
};

TEST(CarControl, CreationStepHidesTheLabelsAndKeepsTheScreenAwake) {
  Rig r("creation");
  EXPECT_EQ(r.cc->closeMoney.get(), r.closeMoney);
  EXPECT_EQ(r.cc->clearStage.get(), r.clearStage);
  EXPECT_FALSE(r.closeMoney->activeSelf());
  EXPECT_FALSE(r.clearStage->activeSelf());
  EXPECT_EQ(r.scene.engine.sleepTimeout(), 0);
}

// Damage equals the impact speed in m/s: 30 m/s leaves about 970 of 1000 hit points. The 1.8 m/s
// row stays under the limit of 2, and the last three rows are spared by their tag alone.
TEST(CarControl, ImpactsCostTheirSpeedUnlessGentleOrHarmless) {
  struct Case {
    const char* tag;
    float speed;
    bool damages;
  } cases[] = {
      {"Untagged", 2.5f, true},   {"Untagged", 30.0f, true},  {"Untagged", 1.8f, false},
      {"track", 30.0f, false},    {"checkPoint", 30.0f, false}, {"player", 30.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tag << " at " << c.speed << " m/s");
    Rig r(std::string("impact-") + c.tag);
    r.crashInto(c.tag, c.speed);
    EXPECT_EQ(r.cc->isCrash, c.damages);
    EXPECT_EQ(r.shake->activeShakes() > 0, c.damages);
    if (c.damages) {
      EXPECT_NEAR(r.cc->hitPoints, 1000 - c.speed, c.speed * 0.05f);
      EXPECT_GT(r.cc->contPointCoord.y, -0.5f) << "at bumper height";
      EXPECT_NEAR(r.cc->contPointCoord.z, 2.1f, 0.3f) << "the front of the car (a fast car sinks in a little before the contact)";
    } else {
      EXPECT_EQ(r.cc->hitPoints, 1000);
    }
  }
}

TEST(CarControl, ThresholdAndUndersideRulesOnExactValues) {
  // The rule itself at the exact boundaries, with collisions made by hand.
  Rig r("exact");
  GameObject* wallObj = r.scene.staticBox("Wall", {0, 1, 40}, {1, 1, 1});
  Collider* wall = wallObj->getComponent<Collider>();
  // Both limits are exclusive: 2.0 m/s is free and 2.0001 costs, while a contact height of -0.5 is
  // free and -0.49 costs.
  struct Case {
    float speed;
    float contactY;  // car's local y of the last contact
    bool damages;
  } cases[] = {{2.0f, 0.0f, false}, {2.0001f, 0.0f, true}, {5.0f, -0.5f, false}, {5.0f, -0.6f, false}, {5.0f, -0.49f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " m/s, contact y " << c.contactY);
    r.cc->hitPoints = 1000;
    r.cc->isCrash = false;
    Collision col;
    col.collider = wall;
    col.relativeSpeed = c.speed;
    col.relativeVelocity = {0, 0, -c.speed};
    col.contactCount = 2;
    // The first point lies well above the underside limit and the second carries the row's height,
    // so the -0.5 row fails if the rule reads the first point instead of the last.
    col.points[0].point = r.cc->gameObject().transformPoint({0, 0.3f, 2.1f});
    col.points[1].point = r.cc->gameObject().transformPoint({0, c.contactY, 2.1f});
    r.cc->onCollisionEnter(col);
    EXPECT_EQ(r.cc->isCrash, c.damages);
    EXPECT_FLOAT_EQ(r.cc->hitPoints, c.damages ? 1000 - c.speed : 1000);
    EXPECT_NEAR(r.cc->contPointCoord.y, c.contactY, 1e-4f) << "the last contact point is kept";
  }
}

// The underside falls 3.4 m, so under normal gravity the car lands at about 8 m/s, far over the 2
// m/s limit; the height of the contact, not a low speed, has to spare it.
TEST(CarControl, HardLandingOnTheUndersideCostsNothing) {
  Rig r("landing", {0, 4, 0}, /*gravity=*/true);
  r.scene.staticBox("Ground", {0, -0.5f, 0}, {40, 1, 40});
  r.scene.simulate(2.0);
  EXPECT_EQ(r.cc->hitPoints, 1000);
  EXPECT_NEAR(r.cc->contPointCoord.y, -0.6f, 0.05f) << "the contact lay on the underside";
  EXPECT_FALSE(r.cc->isCrash);
}

TEST(CarControl, SmokeDeathAndMoneySavedOnce) {
  Rig r("death");
  r.store->setInt("playerMoney", 100);
  r.cc->roundMoney = 60;
  GameObject* smoke = r.cc->smoke.get();
  GameObject* fire = r.cc->fire.get();
  r.cc->hitPoints = 30;
  r.scene.step();
  EXPECT_FALSE(smoke->activeSelf()) << "30 is not below 30";
  r.cc->hitPoints = 29.9f;
  r.scene.step();
  EXPECT_TRUE(smoke->activeSelf());
  r.cc->hitPoints = 0;
  r.scene.step();
  EXPECT_TRUE(r.cc->isAlife) << "0 does not kill";
  r.cc->hitPoints = -0.1f;
  EXPECT_TRUE(r.cc->isAlife) << "death waits for the per-frame step";
  r.scene.step();
  EXPECT_FALSE(r.cc->isAlife);
  EXPECT_TRUE(fire->activeSelf());
  EXPECT_EQ(r.cc->hitPoints, -1);
  EXPECT_EQ(r.car->handbrakeInput, 1);
  EXPECT_FALSE(r.car->controlEnabled);
  EXPECT_EQ(r.store->getInt("playerMoney"), 160);
  r.cc->roundMoney = 1000;  // money earned after death is never saved
  r.car->controlEnabled = true;
  r.scene.simulate(0.5);
  EXPECT_EQ(r.store->getInt("playerMoney"), 160);
  EXPECT_FALSE(r.car->controlEnabled) << "the dead state is re-applied every frame";
}

// The sum passes the 32-bit limit by 55, since INT32_MAX - 5 + 60 = INT32_MAX + 55, so saving has
// to stop at the maximum.
TEST(CarControl, MoneySavedAtDeathSaturatesInsteadOfWrapping) {
  Rig r("saturate");
  r.store->setInt("playerMoney", INT32_MAX - 5);
  r.cc->roundMoney = 60;
  r.cc->hitPoints = -5;
  r.scene.step();
  EXPECT_EQ(r.store->getInt("playerMoney"), INT32_MAX);
}

// The visible label, which lasts one second, acts as the lock: passes 1.5 s apart pay 10 + 10 =
// 20, while passes 0.5 s apart pay 10 because the label is still showing at the second.
TEST(CarControl, NearMissPaysAboveSixtyOncePerShowingLabel) {
  struct Case {
    float kph;
    float gapSeconds;  // between two traffic cars passed one after the other
    int paid;
  } cases[] = {{61, 1.5f, 20}, {61, 0.5f, 10}, {59.9f, 1.5f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kph << " km/h, " << c.gapSeconds << " s apart");
    Rig r("nearmiss");
    r.cruiseAt(c.kph);
    const float v = c.kph / 3.6f;
    r.volume("Traffic1", "closeTrigger", {0, 1, 15});
    r.volume("Traffic2", "closeTrigger", {0, 1, 15 + v * c.gapSeconds});
    // Time to cover 30 m plus the gap: at 61 km/h, about 16.9 m/s, and 1.5 s that is 55.4 m, well
    // past the second volume, centred near z = 40.4.
    r.scene.simulate((30 + v * c.gapSeconds) / v);
    EXPECT_EQ(r.cc->roundMoney, c.paid);
  }
  // Exactly 60 km/h as the controller reports it pays nothing.
  Rig r("sixty");
  r.cruise->velocity = {0, 0, 60.0f / 3.6f};
  r.volume("Traffic", "closeTrigger", {0, 1, 10});
  r.scene.simulate(0.1);
  // Converting to m/s and back can round; a reported speed a hair above 60 stops the test here
  // instead of blaming the reward rule. The car has moved about 1.7 m and is still short of the
  // volume.
  ASSERT_LE(r.car->speed(), 60.0f);
  r.scene.simulate(2.0);
  EXPECT_EQ(r.cc->roundMoney, 0);
}

TEST(CarControl, NearMissLabelShowsForOneSecondOfGameTimeAcrossAPause) {
  Rig r("label");
  r.cruiseAt(100);
  r.volume("Traffic", "closeTrigger", {0, 1, 6});
  for (int i = 0; i < 200 && !r.closeMoney->activeSelf(); ++i) r.scene.step();
  ASSERT_TRUE(r.closeMoney->activeSelf());
  EXPECT_EQ(r.cc->roundMoney, 10);
  r.scene.simulate(0.5);
  r.scene.engine.clock().setTimeScale(0);
  // These 120 frames amount to 2 s of real time, so a label timed by the wall clock would have
  // gone.
  for (int i = 0; i < 120; ++i) r.scene.engine.frame(1.0 / 60);
  EXPECT_TRUE(r.closeMoney->activeSelf()) << "held while paused";
  r.scene.engine.clock().setTimeScale(1);
  // Game time since the label appeared is now 0.5 + 0.4 = 0.9 s, and the next 0.2 s take it to 1.1
  // s, past the end.
  r.scene.simulate(0.4);
  EXPECT_TRUE(r.closeMoney->activeSelf());
  r.scene.simulate(0.2);
  EXPECT_FALSE(r.closeMoney->activeSelf());
}

TEST(CarControl, CleanStretchIsDisarmedForTheFirstTrackEntry) {
  Rig r("clean");
  r.cruiseAt(90);
  // Three stretches of road, 30 m apart: entering the first pays nothing, each later one 50.
  for (int i = 0; i < 3; ++i) r.volume("Stretch" + std::to_string(i), "track", {0, 1, 10.0f + 30.0f * i}, {8, 4, 20});
  // At 25 m/s this covers 11.25 m, inside the first stretch, which spans z = 0 to 20 and holds the
  // car from the start. The next entry comes at about 1.1 s, so isClearStage has to turn true
  // between these two moments for it to pay.
  r.scene.simulate(0.45);  // into the first
  EXPECT_EQ(r.cc->roundMoney, 0);
  EXPECT_FALSE(r.cc->isClearStage);
  r.scene.simulate(3.0);
  EXPECT_EQ(r.cc->roundMoney, 100);
  EXPECT_TRUE(r.cc->isClearStage) << "paying does not disarm it";
}

TEST(CarControl, ADeadCarSlidingThroughVolumesEarnsNothingMore) {
  // The wreck keeps rolling at speed through a traffic car's volume and two stretches of road:
  // the money the player sees must stay what was saved at death.
  Rig r("deadearns");
  r.store->setInt("playerMoney", 500);
  r.cc->roundMoney = 50;
  // Armed on purpose: a living car would be paid for the stretches, so an unchanged 50 shows that
  // being dead blocks the reward.
  r.cc->isClearStage = true;
  r.cc->hitPoints = -1;
  r.scene.step();
  ASSERT_FALSE(r.cc->isAlife);
  ASSERT_EQ(r.store->getInt("playerMoney"), 550);
  // Cruise overrides the handbrake that death pulled, which carries the wreck some 83 m in 3 s,
  // past the last stretch's end at z = 70.
  r.cruiseAt(100);
  r.volume("Traffic", "closeTrigger", {0, 1, 10});
  for (int i = 0; i < 2; ++i) r.volume("Stretch" + std::to_string(i), "track", {0, 1, 30.0f + 30.0f * i}, {8, 4, 20});
  r.scene.simulate(3.0);
  ASSERT_GT(r.car->gameObject().position().z, 70) << "the wreck passed every volume";
  EXPECT_EQ(r.cc->roundMoney, 50);
  EXPECT_FALSE(r.closeMoney->activeSelf());
  EXPECT_FALSE(r.clearStage->activeSelf());
  EXPECT_EQ(r.store->getInt("playerMoney"), 550);
}

TEST(CarControl, DamagingCrashDisarmsTheCleanStretch) {
  Rig r("disarm");
  // Armed by hand, so that the false at the end can come from the crash alone.
  r.cc->isClearStage = true;
  r.crashInto("Untagged", 5.0f);
  EXPECT_FALSE(r.cc->isClearStage);
}

}  // namespace
