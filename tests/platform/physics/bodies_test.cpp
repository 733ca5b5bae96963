#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "physics_scene.h"
#include "platform/physics/joints.h"

namespace nm::test {
namespace {

TEST(Bodies, FreeFallForOneSecondCoversHalfGTSquared) {
  PhysicsScene s;
  Rigidbody* ball = s.bodySphere("Ball", {0, 100, 0}, 0.5f, 2);
  const float y0 = ball->gameObject().position().y;
  s.simulate(1.0);
  const float fallen = y0 - ball->gameObject().position().y;
  EXPECT_NEAR(fallen, 4.905f, 4.905f * 0.02f);
  EXPECT_NEAR(ball->velocity().y, -9.81f, 0.05f);
}

TEST(Bodies, KinematicBodyFollowsItsPoseAndKeepsItWhenSwitchedBack) {
  PhysicsScene s;
  Rigidbody* box = s.bodyBox("Box", {0, 10, 0}, Vec3(1), 5);
  s.simulate(0.5);
  box->isKinematic = true;
  s.step();
  box->gameObject().setPosition({3, 20, 0});
  s.simulate(0.5);
  // Kinematic: gravity does nothing, the pose is the object's.
  EXPECT_FLOAT_EQ(box->gameObject().position().y, 20);
  EXPECT_FLOAT_EQ(box->velocity().y, 0);
  box->isKinematic = false;
  s.step();
  const Vec3 p = box->gameObject().position();
  EXPECT_NEAR(p.x, 3, 1e-4);
  EXPECT_NEAR(p.y, 20, 0.01);  // one step of fall from rest
  s.simulate(0.5);
  EXPECT_LT(box->velocity().y, -4);
}

// A kinematic body that carries only triggers (a car's crash shell on a body of its own, riding
// on the car) has nothing to push, yet reads the velocity of its moves, and its triggers meet what
// they pass: a static box, and a body resting in the way.
TEST(Bodies, AKinematicBodyOfTriggersReadsItsVelocityAndItsTriggersMeetWhatTheyPass) {
  PhysicsScene s;
  s.staticBox("Ground", {0, -0.5f, 0}, {200, 1, 200});
  GameObject* shell = s.trigger("Shell", {0, 1, -10}, Vec3(1));
  shell->addComponent<Rigidbody>().isKinematic = true;
  auto& log = shell->addComponent<EventLog>();
  s.staticBox("Post", {0, 1, 0}, Vec3(1));
  s.bodyBox("Crate", {0, 0.5f, 10}, Vec3(1), 20);
  s.simulate(0.5);  // the crate settles
  for (int k = 0; k < 150; ++k) {
    shell->setPosition({0, 1, -10 + 0.2f * static_cast<float>(k + 1)});  // 10 m/s along +z
    s.step();
    if (k == 10) {
      EXPECT_NEAR(shell->getComponent<Rigidbody>()->velocity().z, 10, 0.01f);
    }
  }
  const std::vector<std::string> seen = [&] {
    std::vector<std::string> v;
    for (const auto& e : log.entries) v.push_back(e.kind + " " + e.other);
    return v;
  }();
  EXPECT_EQ(seen, (std::vector<std::string>{"enter Post", "exit Post", "enter Crate", "exit Crate"}));
}

// Such a body takes part in the step as soon as it has something to take part with: a solid
// collider (a ball dropped on it rests on it), a switch to dynamic (it falls), a joint (a ball
// hangs from it).
TEST(Bodies, AKinematicBodyOfTriggersJoinsTheStepWhenItGetsSomethingToDoThere) {
  struct Case {
    const char* name;
    std::function<void(PhysicsScene&, GameObject& carrier, Rigidbody& ball)> change;
    std::function<void(GameObject& carrier, Rigidbody& ball)> check;
  };
  const Case cases[] = {
      {"a solid collider added",
       [](PhysicsScene&, GameObject& carrier, Rigidbody&) { carrier.addComponent<BoxCollider>().size = {4, 0.5f, 4}; },
       [](GameObject&, Rigidbody& ball) { EXPECT_GT(ball.gameObject().position().y, 10.5f) << "the ball rests on it"; }},
      {"switched to dynamic",
       [](PhysicsScene&, GameObject& carrier, Rigidbody&) {
         auto* rb = carrier.getComponent<Rigidbody>();
         rb->isKinematic = false;
         rb->useGravity = true;
       },
       [](GameObject& carrier, Rigidbody&) { EXPECT_LT(carrier.position().y, 6.0f) << "it fell"; }},
      {"a joint from a ball",
       [](PhysicsScene&, GameObject& carrier, Rigidbody& ball) {
         ball.gameObject().setPosition(carrier.position() + Vec3(0, -2, 0));
         auto& joint = ball.gameObject().addComponent<BallJoint>();
         joint.connectedBody = carrier.getComponent<Rigidbody>();
         joint.anchor = {0, 2, 0};  // at the carrier's centre
       },
       [](GameObject& carrier, Rigidbody& ball) {
         EXPECT_LT(glm::distance(ball.gameObject().position(), carrier.position()), 2.3f) << "the ball hangs from it";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsScene s;
    s.staticBox("Ground", {0, -0.5f, 0}, {200, 1, 200});
    GameObject* carrier = s.trigger("Carrier", {0, 10, 0}, Vec3(1));
    auto& rb = carrier->addComponent<Rigidbody>();
    rb.isKinematic = true;
    rb.useGravity = false;
    Rigidbody* ball = s.bodySphere("Ball", {0, 12, 0}, 0.5f, 1);
    s.step();
    c.change(s, *carrier, *ball);
    s.simulate(1.5);
    c.check(*carrier, *ball);
  }
}

TEST(Bodies, SettingThePoseOfADynamicBodyTeleportsItAndKeepsItsVelocity) {
  PhysicsScene s;
  Rigidbody* box = s.bodyBox("Box", {0, 0, 0}, Vec3(1), 5);
  box->useGravity = false;
  s.step();
  box->setVelocity({0, 0, 10});
  s.step();
  box->gameObject().setPosition({50, 5, 0});
  s.step();
  EXPECT_NEAR(box->gameObject().position().x, 50, 1e-4);
  EXPECT_NEAR(box->gameObject().position().z, 0.2, 1e-3);
  EXPECT_NEAR(box->velocity().z, 10, 1e-3);
}

TEST(Bodies, CentreOfMassDecidesWhereAnOffCentreForceTurnsTheBody) {
  // A push through the centre of mass moves the body without turning it, wherever that is.
  for (Vec3 com : {Vec3(0), Vec3(0, 0, 1)}) {
    SCOPED_TRACE(com.z);
    PhysicsScene s;
    Rigidbody* b = s.bodyBox("Plank", {0, 0, 0}, {1, 0.2f, 4}, 10);
    b->useGravity = false;
    b->setCenterOfMass(com);
    s.step();
    EXPECT_NEAR(glm::length(b->worldCenterOfMass() - com), 0, 1e-5);
    b->addForceAtPosition({100, 0, 0}, b->worldCenterOfMass(), ForceMode::Impulse);
    s.simulate(0.2);
    EXPECT_NEAR(glm::length(b->angularVelocity()), 0, 1e-4);
    EXPECT_NEAR(b->velocity().x, 10, 1e-3);
    // The object keeps its origin where the body carries it: the offset stays put.
    EXPECT_NEAR(b->gameObject().position().z, 0, 1e-4);
  }
}

TEST(Bodies, AutomaticCentreOfMassIsTheVolumeWeightedCentreOfTheColliders) {
  PhysicsScene s;
  GameObject* root = s.object("Root", {0, 0, 0});
  auto& big = root->addComponent<BoxCollider>();
  big.size = {2, 2, 2};  // volume 8 at the origin
  GameObject* child = s.object("Nose", {0, 0, 0}, Quat(1, 0, 0, 0), root);
  child->setLocalPosition({0, 0, 3});
  child->addComponent<BoxCollider>().size = {2, 2, 2};  // volume 8 at z = 3
  auto& rb = root->addComponent<Rigidbody>();
  rb.useGravity = false;
  s.step();
  EXPECT_NEAR(rb.centerOfMass().z, 1.5f, 1e-5);
  EXPECT_EQ(child->getComponent<BoxCollider>()->attachedRigidbody(), &rb);
}

// Colliders and wheels belong to the nearest body up their parent chain, whatever order the
// bodies came into the world in: switching bodies off and on hands them up and back down, and
// of two bodies on one object the first of its components takes them.
TEST(Bodies, CollidersAndWheelsBelongToTheNearestBodyAboveThemAsBodiesComeAndGo) {
  PhysicsScene s;
  GameObject* top = s.object("Top", {0, 5, 0});
  auto& topBody = top->addComponent<Rigidbody>();
  GameObject* mid = s.object("Mid", {0, 5, 0}, Quat(1, 0, 0, 0), top);
  GameObject* low = s.object("Low", {0, 5, 0}, Quat(1, 0, 0, 0), mid);
  auto& lowBody = low->addComponent<Rigidbody>();
  GameObject* leaf = s.object("Leaf", {0, 5, 0}, Quat(1, 0, 0, 0), low);
  auto& leafBox = leaf->addComponent<BoxCollider>();
  auto& wheel = leaf->addComponent<WheelCollider>();
  auto& midBox = mid->addComponent<BoxCollider>();

  GameObject* twin = s.object("Twin", {10, 5, 0});
  auto& first = twin->addComponent<Rigidbody>();
  auto& second = twin->addComponent<Rigidbody>();
  GameObject* twinLeaf = s.object("TwinLeaf", {10, 5, 0}, Quat(1, 0, 0, 0), twin);
  auto& twinBox = twinLeaf->addComponent<BoxCollider>();
  for (Rigidbody* b : {&topBody, &lowBody, &first, &second}) b->useGravity = false;

  struct Case {
    const char* what;
    std::function<void()> change;
    Rigidbody *leaf, *mid, *twin;
  };
  const Case cases[] = {
      {"as built", [] {}, &lowBody, &topBody, &first},
      {"the low body off", [&] { lowBody.setEnabled(false); }, &topBody, &topBody, &first},
      {"the first twin off", [&] { first.setEnabled(false); }, &topBody, &topBody, &second},
      {"the low body back", [&] { lowBody.setEnabled(true); }, &lowBody, &topBody, &second},
      // Back in the world after the second one, still first on its object.
      {"the first twin back", [&] { first.setEnabled(true); }, &lowBody, &topBody, &first},
      {"the low object off and on", [&] { low->setActive(false); low->setActive(true); }, &lowBody, &topBody, &first},
      {"the top body off", [&] { topBody.setEnabled(false); }, &lowBody, nullptr, &first},
      {"both twins off", [&] { first.setEnabled(false); second.setEnabled(false); }, &lowBody, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    s.step();
    EXPECT_EQ(leafBox.attachedRigidbody(), c.leaf);
    EXPECT_EQ(wheel.attachedRigidbody(), c.leaf);
    EXPECT_EQ(midBox.attachedRigidbody(), c.mid);
    EXPECT_EQ(twinBox.attachedRigidbody(), c.twin);
  }
}

TEST(Bodies, FrozenRotationIsNotSpunByAnOffCentreHit) {
  PhysicsScene s;
  Rigidbody* b = s.bodyBox("Box", {0, 0, 0}, Vec3(1), 1);
  b->useGravity = false;
  b->freezeRotation = true;
  s.step();
  b->addForceAtPosition({0, 0, 10}, {0.5f, 0, 0}, ForceMode::Impulse);
  s.simulate(0.5);
  EXPECT_EQ(glm::length(b->angularVelocity()), 0);
  EXPECT_NEAR(b->velocity().z, 10, 1e-3);
}

TEST(Bodies, ABodyAtRestSleepsAndAForceWakesIt) {
  PhysicsScene s;
  s.staticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
  Rigidbody* b = s.bodyBox("Box", {0, 0.5f, 0}, Vec3(1), 1);
  s.simulate(4);
  EXPECT_TRUE(b->isSleeping());
  const Vec3 rest = b->gameObject().position();
  EXPECT_NEAR(rest.y, 0.5f, 0.05f);
  b->addForce({0, 0, 5}, ForceMode::VelocityChange);
  EXPECT_FALSE(b->isSleeping());
  s.simulate(0.2);
  EXPECT_GT(b->gameObject().position().z, rest.z + 0.3f);
}

TEST(Bodies, DeactivatedBodyLeavesTheWorldAndComesBackWhereItsObjectIs) {
  PhysicsScene s;
  s.staticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
  Rigidbody* b = s.bodyBox("Box", {0, 3, 0}, Vec3(1), 1);
  s.step();
  b->gameObject().setActive(false);
  s.simulate(1);
  EXPECT_NEAR(b->gameObject().position().y, 3, 0.01);
  b->gameObject().setPosition({5, 0.5f, 0});
  b->gameObject().setActive(true);
  s.simulate(1);
  EXPECT_NEAR(b->gameObject().position().x, 5, 1e-3);
  EXPECT_NEAR(b->gameObject().position().y, 0.5f, 0.05f);
}

// A car driving and steering between boxes that fall and tumble.
std::vector<float> runScenario() {
  PhysicsScene s;
  s.staticBox("Ground", {0, -0.5f, 0}, {200, 1, 200});
  CarRig car = CarRig::make(s, {0, 0.3f, 0}, Quat(1, 0, 0, 0), {1, 1, 2, 0.8f, 1});
  std::vector<Rigidbody*> boxes;
  for (int i = 0; i < 6; ++i) boxes.push_back(s.bodyBox("Crate", {0.3f * i, 2.0f + 1.1f * i, 12}, Vec3(1), 50));
  car.drive(600);
  s.simulate(2);
  for (auto* w : car.wheels) w->steerAngle = 15;
  s.simulate(2);
  std::vector<float> state;
  for (Rigidbody* b : boxes) {
    const Vec3 p = b->gameObject().position();
    const Quat q = b->gameObject().rotation();
    state.insert(state.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
  }
  const Vec3 p = car.body->gameObject().position();
  const Vec3 v = car.body->velocity();
  state.insert(state.end(), {p.x, p.y, p.z, v.x, v.y, v.z, car.wheels[2]->rpm()});
  return state;
}

TEST(Bodies, TwoRunsOfTheSameScenarioAreBitIdentical) {
  const std::vector<float> a = runScenario();
  const std::vector<float> b = runScenario();
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
  EXPECT_GT(std::abs(a[a.size() - 5]), 1.0f);  // the car did move
}

}  // namespace
}  // namespace nm::test
