// The traffic car templates as shipped: their parts, and how they stand in the world once made.
#include <gtest/gtest.h>

#include "platform/audio/audio_source.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "traffic/car_bot_script.h"
#include "traffic/car_bot_wo_phys.h"
#include "traffic/visibility.h"
#include "traffic_scene.h"

namespace nm::test {
namespace {

struct Template {
  const char* path;
  bool physics;
};
const Template kTemplates[] = {
    {"Traffic/hatchback", false}, {"Traffic/sedan", false},    {"Traffic/van", false},
    {"Traffic/bus", false},       {"Traffic/boxTruck", true}, {"Traffic/policeCar", true},
};

TEST(TrafficTemplates, EachCarHasItsVolumesAndItsDriver) {
  for (const Template& t : kTemplates) {
    SCOPED_TRACE(t.path);
    TrafficScene s;
    s.staticBox("Ground", {0, -0.5f, 0}, {40, 1, 200});
    GameObject* car = s.instantiate(t.path, {0, 0.6f, 0});
    ASSERT_NE(car, nullptr);
    ASSERT_NE(car->getComponent<Rigidbody>(), nullptr);
    EXPECT_EQ(car->getComponent<carBotScript>() != nullptr, t.physics);
    EXPECT_EQ(car->getComponent<carBotScriptWOPhys>() != nullptr, !t.physics);
    GameObject* close = car->findChild("CloseTrigger");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->tag(), "closeTrigger");
    if (auto* bot = car->getComponent<carBotScript>()) {
      EXPECT_FALSE(bot->wColDrive.empty());
      EXPECT_FALSE(bot->gearRatio.empty());
      EXPECT_TRUE(bot->randomTargets);
      EXPECT_NE(car->getComponentInChildren<AudioSource>(true), nullptr);
    }
    GameObject* volume = car->findChild("VisibleTrigger");
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(volume->getComponent<visibleTriggerScript>(), nullptr);
    EXPECT_EQ(volume->getComponent<visibleTriggerScript>()->car.get(), car);

    s.step(3);
    // The volume has left the car, so it stays in the world while the car sleeps, and the new
    // car sleeps with a kinematic body.
    EXPECT_EQ(volume->parent(), nullptr);
    EXPECT_EQ(volume->tag(), "visibleTrigger");
    EXPECT_TRUE(car->getComponent<Rigidbody>()->isKinematic);
    car->setActive(false);
    s.step(2);
    EXPECT_TRUE(volume->activeInHierarchy());
  }
}

// Something coming up from behind meets the car's solid body at bumper height, whatever the
// volumes on it (the autopilot and the physics drivers' obstacle ray both look this way).
TEST(TrafficTemplates, ARayFromBehindMeetsTheBodyAfterTheVolumeLeft) {
  for (const Template& t : kTemplates) {
    SCOPED_TRACE(t.path);
    TrafficScene s;
    s.staticBox("Ground", {0, -0.5f, 0}, {40, 1, 200});
    GameObject* car = s.instantiate(t.path, {0, 0.6f, 0});
    ASSERT_NE(car, nullptr);
    s.step(5);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 0.6f, -30}, {0, 0, 1}, 60, hit));
    EXPECT_EQ(hit.rigidbody, car->getComponent<Rigidbody>());
  }
}

// A physics car's obstacle ray starts inside its own volumes and crash-sound shell: none of
// its own parts may count as something ahead, or it brakes and backs up on an empty road.
TEST(TrafficTemplates, APhysicsCarDoesNotBrakeForItsOwnParts) {
  for (const Template& t : kTemplates) {
    if (!t.physics) continue;
    SCOPED_TRACE(t.path);
    TrafficScene s;
    s.staticBox("Ground", {0, -0.5f, 0}, {40, 1, 400});
    GameObject* car = s.instantiate(t.path, {0, 0.6f, 0});
    ASSERT_NE(car, nullptr);
    auto* bot = car->getComponent<carBotScript>();
    ASSERT_NE(bot, nullptr);
    bot->currentWaypointObject = s.object("Ahead", {0, 0.6f, 150});
    car->getComponent<Rigidbody>()->isKinematic = false;
    for (int i = 0; i < 50; ++i) {
      s.step();
      ASSERT_NE(bot->inputTorque, -1.0f) << "step " << i;
    }
  }
}

TEST(TrafficTemplates, ThePoliceCarCarriesALightBarWithTwoLamps) {
  TrafficScene s;
  GameObject* car = s.instantiate("Traffic/policeCar", {0, 0, 0});
  ASSERT_NE(car, nullptr);
  EXPECT_NE(car->findChild("LightBar/LampRed"), nullptr);
  EXPECT_NE(car->findChild("LightBar/LampBlue"), nullptr);
}

}  // namespace
}  // namespace nm::test
