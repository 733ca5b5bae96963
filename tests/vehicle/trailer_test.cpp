// The trailer on real wheel colliders: brakes, grip, the support leg, its mass, and coupling to a
// truck head through the hitch.
#include <gtest/gtest.h>

#include <memory>

#include "physics_scene.h"
#include "platform/input/input.h"
#include "platform/physics/joints.h"
#include "vehicle/trailer_control.h"
#include "vehicle/trailer_hitch.h"

using namespace nm;
using nm::test::PhysicsScene;

namespace {

// A 12 m box trailer: four wheels at the back, a leg at the front (raised at local y 0.9, 0.55 m
// of travel), a centre-of-mass marker and a kingpin over the front.
struct TrailerRig {
  // Without ground the trailer hangs free, for tests that need no wheel contact. The fields are
  // set before the first step, because the trailer's start step reads the mass, the centre of mass
  // and the leg's height.
  explicit TrailerRig(bool ground = true) {
    auto in = std::make_unique<Input>();
    // The raw pointer must be taken before the move; from then on the engine owns the input.
    input = in.get();
    scene.engine.addSystem(std::move(in));
    if (ground) scene.staticBox("Ground", {0, -0.5f, 0}, {200, 1, 400})->setTag("track");
    root = scene.object("Trailer", {0, 0.05f, 0});
    auto& box = root->addComponent<BoxCollider>();
    box.center = {0, 2.55f, 0};
    box.size = {2.5f, 2.6f, 12};
    body = &root->addComponent<Rigidbody>();
    trailer = &root->addComponent<TrailerControl>();
    // The mounting height of 0.8 m equals the 0.5 m radius plus the 0.3 m suspension travel set
    // below.
    const Vec3 at[4] = {{-1, 0.8f, -4.2f}, {1, 0.8f, -4.2f}, {-1, 0.8f, -5.4f}, {1, 0.8f, -5.4f}};
    for (int i = 0; i < 4; ++i) {
      GameObject* w = scene.engine.createObject("Wheel" + std::to_string(i), root);
      w->setLocalPosition(at[i]);
      auto& wc = w->addComponent<WheelCollider>();
      wc.radius = 0.5f;
      wc.suspensionDistance = 0.3f;
      wc.suspensionSpring = {90000, 9000, 0.5f};
      wheels[i] = &wc;
      // Order matters: the first wheel in this list is the one whose spin gives carSpeedKPH.
      trailer->wColAll.push_back(&wc);
    }
    leg = scene.engine.createObject("Support", root);
    leg->setLocalPosition({0, 0.9f, 3.8f});
    auto& foot = leg->addComponent<BoxCollider>();
    // Half the height is 0.35 m, so with the leg lowered from 0.9 to 0.35 the sole is level with
    // the trailer's own y = 0.
    foot.size = {0.4f, 0.7f, 0.4f};
    foot.friction = 1.0f;
    trailer->support = leg;
    trailer->supportUpY = 0.9f;
    trailer->supportLength = 0.55f;
    GameObject* com = scene.engine.createObject("COM", root);
    com->setLocalPosition({0, 1.6f, -0.5f});
    trailer->COM = com;
  }
  void vertical(float v) { input->setAxis("Vertical", v); }

  // The scene holds the engine and so everything the pointers below refer to; they are good only
  // as long as the rig lives.
  PhysicsScene scene;
  Input* input = nullptr;
  GameObject* root = nullptr;
  Rigidbody* body = nullptr;
  TrailerControl* trailer = nullptr;
  WheelCollider* wheels[4] = {};
  GameObject* leg = nullptr;
};

TEST(Trailer, StartStepSetsMassCentreOfMassAndKeepsTheScreenAwake) {
  TrailerRig r;
  // Must come before the first step, which adds it to the 8000 kg of the trailer itself.
  r.trailer->cargoMass = 2000;
  r.scene.step();
  EXPECT_FLOAT_EQ(r.body->mass, 10000);
  EXPECT_NEAR(glm::distance(r.body->centerOfMass(), Vec3(0, 1.6f, -0.5f)), 0, 1e-5f);
  EXPECT_EQ(r.scene.engine.sleepTimeout(), 0);
}

TEST(Trailer, BrakeTable) {
  // The full brake needs input and speed of opposite sign; the same sign, or a zero in either,
  // leaves the light drag of 50. The last row shows that there is no dead zone and no scaling:
  // -0.2 at 0.1 km/h still gives 5000.
  struct Case {
    float input, kph, brake;
  } cases[] = {{-1, 20, 5000}, {1, 20, 50},  {1, -20, 5000}, {-1, -20, 50}, {0, 20, 50},
               {0, -20, 50},   {-1, 0, 50},  {1, 0, 50},     {-0.2f, 0.1f, 5000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "input " << c.input << " at " << c.kph << " km/h");
    EXPECT_EQ(TrailerControl::brakeFor(c.input, c.kph, 5000, 50), c.brake);
  }
}

TEST(Trailer, CoupledItBrakesOnEveryWheelAgainstTheWayItRolls) {
  struct Case {
    float speed;  // m/s along the trailer, held by pushing the body
    float input;
    float brake;
  } cases[] = {{6, -1, 5000}, {6, 1, 50}, {-4, 1, 5000}, {-4, -1, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " m/s, input " << c.input);
    TrailerRig r;
    // Set by hand, as this rig has no hitch; the trailer reads the input only while coupled.
    r.trailer->isConnected = true;
    r.scene.simulate(0.5);
    r.vertical(c.input);
    for (int i = 0; i < 10; ++i) {
      // Renewed before each step because the brake would slow the body; the vertical part is kept
      // so that the suspension goes on working.
      r.body->setVelocity({0, r.body->velocity().y, c.speed});
      r.scene.step();
    }
    EXPECT_EQ(r.trailer->carSpeedKPH > 0, c.speed > 0) << "measured at the first wheel's spin";
    EXPECT_FLOAT_EQ(r.trailer->inputTorque, c.input);
    for (WheelCollider* w : r.wheels) EXPECT_EQ(w->brakeTorque, c.brake);
  }
}

TEST(Trailer, FreeItKeepsItsLastInputAndStandsOnTheLegWithTheStandingGrip) {
  TrailerRig r;
  r.trailer->isConnected = true;
  r.vertical(-1);
  r.scene.step();
  ASSERT_EQ(r.trailer->inputTorque, -1);
  // The axis flips to 1 after this, so an unchanged -1 proves that the free trailer ignores it.
  r.trailer->isConnected = false;
  r.vertical(1);
  r.scene.step();
  EXPECT_EQ(r.trailer->inputTorque, -1) << "no longer read";

  // A second rig that was never coupled, given time to wind its leg down and come to rest.
  TrailerRig rest;
  rest.scene.simulate(4.0);
  // A braked wheel at rest still creeps a little, so the sideways grip is the standing value or
  // more (below 1 km/h it exceeds 2500).
  for (WheelCollider* w : rest.wheels) {
    EXPECT_EQ(w->brakeTorque, 50);
    EXPECT_FLOAT_EQ(w->forwardFriction.extremumValue, 2500 * rest.trailer->frictionUnit);
    EXPECT_FLOAT_EQ(w->forwardFriction.asymptoteValue, 1250 * rest.trailer->frictionUnit);
    EXPECT_GE(w->sidewaysFriction.extremumValue, 2500 * rest.trailer->frictionUnit);
    EXPECT_EQ(w->forwardFriction.extremumSlip, 1);
    EXPECT_EQ(w->forwardFriction.asymptoteSlip, 2);
    EXPECT_EQ(w->sidewaysFriction.stiffness, 1);
  }
  EXPECT_FLOAT_EQ(rest.trailer->forwardCurve().extremumValue, 2500);
  EXPECT_GE(rest.trailer->sidewaysCurve().extremumValue, 2500);
  EXPECT_NEAR(rest.leg->localPosition().y, 0.35f, 0.01f) << "the leg is down";
}

TEST(Trailer, GripBySpeedAndSliding) {
  // Sideways grip at low speed is 2500 / |km/h|: 250 at 10, 500 at 5, 5000 at 0.5. In the rows at
  // 20 km/h or with sideways motion it is 300 - s, s being the sideways speed squared (1.5 m/s
  // gives 2.25, so 297.75), but not below 100. Forward grip is 2500 only near standstill without
  // input. The asymptote is half the extremum throughout.
  struct Case {
    float kph;
    Vec3 local;  // velocity in the trailer's axes, m/s
    float input;
    float sideE, sideA, fwdE, fwdA;
  } cases[] = {
      {10, {0, 0, 2.78f}, 0, 250, 125, 300, 150},
      {5, {0, 0, 1.39f}, 0, 500, 250, 300, 150},
      {0.5f, {0, 0, 0.14f}, 0, 5000, 2500, 2500, 1250},
      {-5, {0, 0, -1.39f}, 0, 500, 250, 300, 150},
      {0, {0, 0, 0}, 0, 2500, 1250, 2500, 1250},      // no division by 0
      {0, {0, 0, 0}, 1, 2500, 1250, 300, 150},        // input: no standing forward grip
      {20, {0, 0, 5.56f}, 0, 300, 150, 300, 150},
      {20, {15.8114f, 0, 5.56f}, 0, 100, 50, 100, 50},  // s = 250: 50 and 25, floored
      {10, {1.5f, 0, 2.78f}, 0, 297.75f, 148.875f, 297.75f, 148.875f},  // s = 2.25: sliding
  };
  // One rig serves all rows, so each call must replace the whole result of the one before. The
  // single step lets the start step run first.
  TrailerRig r(false);
  r.scene.step();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kph << " km/h, sideways " << c.local.x << " m/s, input " << c.input);
    // Written directly, since the uncoupled trailer does not read the axis and no step runs inside
    // the loop.
    r.trailer->inputTorque = c.input;
    r.trailer->CalculateStiffness(c.kph, c.local);
    EXPECT_NEAR(r.trailer->sidewaysCurve().extremumValue, c.sideE, 0.01f);
    EXPECT_NEAR(r.trailer->sidewaysCurve().asymptoteValue, c.sideA, 0.01f);
    EXPECT_NEAR(r.trailer->forwardCurve().extremumValue, c.fwdE, 0.01f);
    EXPECT_NEAR(r.trailer->forwardCurve().asymptoteValue, c.fwdA, 0.01f);
    // The curves hold plain values; the wheels get them multiplied by frictionUnit.
    for (WheelCollider* w : r.wheels) {
      EXPECT_NEAR(w->sidewaysFriction.extremumValue, c.sideE * r.trailer->frictionUnit, 1e-4f);
      EXPECT_NEAR(w->forwardFriction.asymptoteValue, c.fwdA * r.trailer->frictionUnit, 1e-4f);
    }
  }
}

TEST(Trailer, SpeedComesFromTheFirstWheelsSpin) {
  TrailerRig r;
  r.scene.simulate(0.5);
  for (int i = 0; i < 50; ++i) {
    // 10 km/h in m/s, renewed each step so that the wheels spin up to it and the drag brake cannot
    // slow the body.
    r.body->setVelocity({0, r.body->velocity().y, 10 / 3.6f});
    r.scene.step();
  }
  // rpm * radius * 2 * 3.14 * 60 / 1000, of the first wheel (which slips a little under the drag
  // brake).
  EXPECT_NEAR(r.trailer->carSpeedKPH, 10, 0.5f);
  // Compared with the measured speed, not with 10: at 9.8 km/h, say, the grip is 255.1 instead of
  // 250.
  EXPECT_NEAR(r.trailer->sidewaysCurve().extremumValue, 2500 / r.trailer->carSpeedKPH, 0.01f);
}

TEST(Trailer, TheLegMovesOneHundredthPerStepToItsEnds) {
  TrailerRig r(false);  // in the air: nothing holds the leg back
  r.body->useGravity = false;
  r.scene.step();  // the start step notes the leg at 0.9
  // The start step also moves the leg, so it is already one hundredth down.
  EXPECT_NEAR(r.leg->localPosition().y, 0.89f, 1e-5f);
  r.scene.step(9);
  EXPECT_NEAR(r.leg->localPosition().y, 0.80f, 1e-4f);
  // The whole travel of 0.55 m takes about 55 steps; the rest show that the leg stops at its end.
  r.scene.step(100);
  const float down = r.leg->localPosition().y;
  EXPECT_LE(down, 0.35f + 1e-4f);
  EXPECT_GT(down, 0.34f - 1e-4f) << "passes its end by less than a step";
  EXPECT_NEAR(r.leg->localPosition().z, 3.8f, 1e-6f);
  EXPECT_NEAR(r.leg->localPosition().x, 0.0f, 1e-6f);

  // Coupling reverses the leg from wherever it stands, at the same pace.
  r.trailer->isConnected = true;
  r.scene.step();
  EXPECT_NEAR(r.leg->localPosition().y, down + 0.01f, 1e-5f);
  r.scene.step(100);
  EXPECT_GE(r.leg->localPosition().y, 0.9f - 1e-4f);
  EXPECT_LT(r.leg->localPosition().y, 0.91f + 1e-4f);
}

// A truck head: a heavy box with a fifth wheel ("head") on its rear deck, moved by hand.
struct HeadRig : TrailerRig {
  explicit HeadRig(float sideways = 0.25f) {
    GameObject* pin = scene.engine.createObject("Kingpin", root);
    // The pin is at z = 5 and the fifth wheel at 9 - 2 = 7, which gives the 2 m gap.
    pin->setLocalPosition({0, 1.15f, 5});
    auto& s = pin->addComponent<SphereCollider>();
    s.radius = 0.2f;
    // As a trigger, the kingpin lets the fifth wheel slide into it instead of knocking against it.
    s.isTrigger = true;
    hitchJoint = &root->addComponent<BallJoint>();
    hitch = &root->addComponent<trailerHitch>();
    hitch->kingpin = pin;
    hitch->joint = hitchJoint;
    // The head stands 2 m ahead of where its fifth wheel would meet the kingpin.
    GameObject* h = scene.object("Truck", {sideways, 0.05f, 9});
    auto& cab = h->addComponent<BoxCollider>();
    cab.center = {0, 2, 2};
    cab.size = {2.4f, 2.6f, 2};
    head = &h->addComponent<Rigidbody>();
    head->mass = 7000;
    // The head has no wheels to stand on: without gravity and rotation it keeps its height and
    // heading while the tests set its velocity.
    head->useGravity = false;
    head->freezeRotation = true;
    fifth = scene.engine.createObject("head", h);
    fifth->setLocalPosition({0, 1.0f, -2});
    fifth->addComponent<BoxCollider>().size = {1, 0.3f, 1};
  }
  // Call it before every step, as contacts and the towed load change the velocity; it also cancels
  // sideways and vertical motion.
  void headVelocity(float vz) { head->setVelocity({0, 0, vz}); }

  BallJoint* hitchJoint = nullptr;
  trailerHitch* hitch = nullptr;
  Rigidbody* head = nullptr;
  GameObject* fifth = nullptr;
};

TEST(TrailerHitch, BackingUnderTheKingpinCouplesAndTheKeyFreesIt) {
  HeadRig r;
  r.scene.simulate(1.5);  // the trailer settles on its leg
  EXPECT_FALSE(r.hitchJoint->enabled()) << "saved coupled-off";
  ASSERT_FALSE(r.trailer->isConnected);
  for (int i = 0; i < 200 && !r.trailer->isConnected; ++i) {
    // Slow enough to couple; the loop ends at the step that does it, so that the head does not
    // push on.
    r.headVelocity(-1.5f);
    r.scene.step();
  }
  ASSERT_TRUE(r.trailer->isConnected);
  EXPECT_TRUE(r.hitchJoint->enabled());
  EXPECT_EQ(r.hitchJoint->connectedBody.get(), r.head);
  const Vec3 pin = r.hitch->kingpin->position(), wheel = r.fifth->position();
  // The head came in 0.25 m to the side, so this closeness shows that coupling moved the trailer
  // across.
  EXPECT_NEAR(pin.x, wheel.x, 0.05f) << "set over the fifth wheel";

  for (int i = 0; i < 150; ++i) {
    r.headVelocity(4);
    r.scene.step();
  }
  EXPECT_GT(r.root->position().z, 3) << "towed";
  EXPECT_LT(glm::distance(r.hitch->kingpin->position(), r.fifth->position()), 0.3f);
  EXPECT_GT(r.leg->localPosition().y, 0.89f) << "the leg is up";

  // Brings the pair to a stop before the key is pressed.
  for (int i = 0; i < 100; ++i) {
    r.headVelocity(0);
    r.scene.step();
  }
  r.input->setKey("T", true);
  r.scene.step();
  r.input->setKey("T", false);
  EXPECT_FALSE(r.trailer->isConnected);
  EXPECT_TRUE(r.hitchJoint->enabled()) << "held while the leg winds down";
  // 30 steps lower the leg by about 0.3 of its 0.55 m, so the joint still holds; after 60 the leg
  // is down and the joint goes.
  r.scene.step(30);
  EXPECT_TRUE(r.hitchJoint->enabled());
  r.scene.step(30);
  EXPECT_FALSE(r.hitchJoint->enabled()) << "let go with the leg down";
  EXPECT_LE(r.leg->localPosition().y, 0.35f + 0.006f);
  for (int i = 0; i < 100; ++i) {
    r.headVelocity(3);
    r.scene.step();
  }
  EXPECT_GT(glm::distance(r.hitch->kingpin->position(), r.fifth->position()), 3) << "the head drove off alone";
}

TEST(TrailerHitch, TheFifthWheelMustComeWithinReachOfTheKingpin) {
  // The fifth wheel's half width of 0.5 m and the kingpin's radius of 0.2 m overlap sideways up to
  // 0.7 m. The rows at 0.45 and 0.6 therefore show that overlap alone is not enough: the limit
  // lies between 0.28 and 0.45 m.
  struct Case {
    float sideways;  // metres off the trailer's centre line
    bool couples;
  } cases[] = {{0, true}, {0.28f, true}, {0.45f, false}, {0.6f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sideways << " m to the side");
    HeadRig r(c.sideways);
    r.scene.simulate(1.5);
    for (int i = 0; i < 200 && !r.trailer->isConnected; ++i) {
      r.headVelocity(-1.5f);
      r.scene.step();
    }
    EXPECT_EQ(r.trailer->isConnected, c.couples);
  }
}

TEST(TrailerHitch, RammingTheKingpinDoesNotCouple) {
  HeadRig r;
  r.scene.simulate(1.5);
  // Unlike the loops above, this one does not stop on coupling, and the speed is the difference:
  // 1.5 m/s couples at the same offset, 8 m/s must not.
  for (int i = 0; i < 60; ++i) {
    r.headVelocity(-8);  // 29 km/h
    r.scene.step();
  }
  EXPECT_FALSE(r.trailer->isConnected);
}

}  // namespace
