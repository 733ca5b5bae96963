// A contact that breaks for a moment and closes again is the same collision: a car scraping a
// wall bounces off it and back many times a second. A touch after a real gap is a new one.
#include <gtest/gtest.h>

#include "physics_scene.h"

namespace nm::test {
namespace {

TEST(Collisions, AHopShorterThanAThirdOfASecondContinuesTheContact) {
  struct Case {
    float upSpeed;  // m/s: in the air for 2 v / g
    int enters;     // collisions reported, the first landing included
  } cases[] = {{0.9f, 1}, {3.0f, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.upSpeed);
    PhysicsScene s;
    s.staticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
    Rigidbody* box = s.bodyBox("Box", {0, 0.6f, 0}, Vec3(1), 1);
    auto& log = box->gameObject().addComponent<EventLog>();
    s.simulate(1);
    ASSERT_EQ(log.count("collision"), 1);
    box->setVelocity({0, c.upSpeed, 0});
    float highest = 0;
    for (int i = 0; i < 100; ++i) {
      s.step();
      highest = std::max(highest, box->gameObject().position().y - 0.5f);
    }
    ASSERT_GT(highest, 0.03f) << "it left the ground";
    EXPECT_EQ(log.count("collision"), c.enters);
  }
}

}  // namespace
}  // namespace nm::test
