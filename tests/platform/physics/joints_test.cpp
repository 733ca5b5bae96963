// Joints hold two bodies together: a trailer hangs on a truck, a pendulum swings on a hinge.
#include <gtest/gtest.h>

#include "physics_scene.h"
#include "platform/physics/joints.h"

using namespace nm;
using nm::test::PhysicsScene;

namespace {

TEST(Joints, ABallJointKeepsItsAnchorTogetherWhileTheTruckPulls) {
  PhysicsScene s;
  s.staticBox("Ground", {0, -0.5f, 0}, {200, 1, 200});
  Rigidbody* truck = s.bodyBox("Truck", {0, 1, 0}, {2, 2, 5}, 3000);
  Rigidbody* trailer = s.bodyBox("Trailer", {0, 1, -6}, {2, 2, 6}, 1500);
  auto& hitch = trailer->gameObject().addComponent<BallJoint>();
  hitch.connectedBody = truck;
  hitch.anchor = {0, 0, 3.5f};  // the trailer's front, half a metre behind the truck
  s.simulate(0.5);
  for (int i = 0; i < 150; ++i) {
    truck->addForce({0, 0, 60000});  // well above what the boxes lose to friction
    s.step();
  }
  const Vec3 onTrailer = trailer->gameObject().transformPoint({0, 0, 3.5f});
  const Vec3 onTruck = truck->gameObject().transformPoint({0, 0, -3.0f});
  EXPECT_GT(truck->gameObject().position().z, 2.0f) << "the truck moved";
  EXPECT_GT(trailer->gameObject().position().z, -4.0f) << "and pulled the trailer along";
  EXPECT_LT(glm::distance(onTrailer, onTruck), 0.6f) << "the hitch stays where it was";
}

TEST(Joints, AHingeTurnsOnlyAboutItsAxis) {
  PhysicsScene s;
  Rigidbody* bob = s.bodySphere("Bob", {0, 0, 2}, 0.2f, 5);
  auto& hinge = bob->gameObject().addComponent<HingeJoint>();
  hinge.axis = {1, 0, 0};
  hinge.anchor = {0, 0, -2};  // a fixed point in the world, two metres along -z from the bob
  s.simulate(1.0);
  const Vec3 p = bob->gameObject().position();
  EXPECT_NEAR(glm::distance(p, Vec3(0, 0, 0)), 2.0f, 0.05f) << "on its circle";
  EXPECT_NEAR(p.x, 0.0f, 0.01f) << "in the plane across the hinge's axis";
  EXPECT_LT(p.y, -0.5f) << "it swung down";
}

}  // namespace
