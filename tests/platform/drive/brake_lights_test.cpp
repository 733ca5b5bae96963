#include <gtest/gtest.h>

#include "drive_scene.h"
#include "platform/drive/brake_lights.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"

namespace nm::test {
namespace {

TEST(BrakeLights, BrakingBrightensOnlyThisCarsTailLampsAndLettingGoDimsThem) {
  DriveScene s;
  s.road();
  // Two cars dressed with one shared tail-lamp material and one shared halo, as templates share
  // them.
  auto tail = std::make_shared<Material>(nullptr);
  tail->setFloat("_IllumAmount", 2.0f);
  auto halo = std::make_shared<Material>(nullptr);
  halo->setFloat("_RearIntensity", 0.8f);
  halo->setFloat("_Intensity", 1.5f);
  auto dress = [&](CarController* car) {
    auto& r = car->gameObject().addComponent<MeshRenderer>();
    r.materials.resize(6);
    r.materials[4].ptr = tail;
    r.materials[5].ptr = halo;
    return &r;
  };
  CarController* car = s.car({0, 0.25f, 0});
  CarController* other = s.car({6, 0.25f, 0});
  MeshRenderer* body = dress(car);
  MeshRenderer* otherBody = dress(other);
  auto& lights = car->gameObject().addComponent<BrakeLights>();
  other->gameObject().addComponent<BrakeLights>();

  s.input->setAxis("Vertical", 1);
  s.simulate(3);
  ASSERT_GT(car->speed(), 30);
  // Driving on: nothing copied, nothing changed.
  EXPECT_EQ(body->materials[4].ptr, tail);
  EXPECT_FLOAT_EQ(tail->getFloat("_IllumAmount"), 2.0f);

  s.input->setAxis("Vertical", -1);
  s.simulate(0.5);
  ASSERT_GT(car->brake(), 0.5f);
  ASSERT_NE(body->materials[4].ptr, tail);
  EXPECT_NEAR(body->materials[4].ptr->getFloat("_IllumAmount"), 2.0f * lights.brakeGlow, 0.1f);
  // The tail lamps' halo brightens by half as much as the lamps, on this car's own copy; the
  // head lamps' stays.
  ASSERT_NE(body->materials[5].ptr, halo);
  EXPECT_NEAR(body->materials[5].ptr->getFloat("_RearIntensity"), 0.8f * (1 + 0.5f * (lights.brakeGlow - 1)), 0.05f);
  EXPECT_FLOAT_EQ(body->materials[5].ptr->getFloat("_Intensity"), 1.5f);
  EXPECT_FLOAT_EQ(halo->getFloat("_RearIntensity"), 0.8f);
  // The other car braked too, on its own copy; the shared material is untouched.
  EXPECT_NE(otherBody->materials[4].ptr, body->materials[4].ptr);
  EXPECT_FLOAT_EQ(tail->getFloat("_IllumAmount"), 2.0f);

  s.input->setAxis("Vertical", 0);
  s.simulate(1);
  EXPECT_NEAR(body->materials[4].ptr->getFloat("_IllumAmount"), 2.0f, 0.05f);
  EXPECT_NEAR(body->materials[5].ptr->getFloat("_RearIntensity"), 0.8f, 0.02f);

  // A material swapped in by something else is taken over from its own resting glow.
  auto painted = std::make_shared<Material>(nullptr);
  painted->setFloat("_IllumAmount", 1.0f);
  body->materials[4].ptr = painted;
  s.input->setAxis("Vertical", 1);
  s.simulate(1);
  s.input->setAxis("Vertical", -1);
  s.simulate(0.5);
  EXPECT_NEAR(body->materials[4].ptr->getFloat("_IllumAmount"), lights.brakeGlow, 0.1f);
  EXPECT_FLOAT_EQ(painted->getFloat("_IllumAmount"), 1.0f);
}

}  // namespace
}  // namespace nm::test
