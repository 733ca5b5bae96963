/*
 * Drives a real engine frame by frame and checks which callbacks its components get, and in what
 * order. Recorder components write entries such as "a.start" to a log shared through the fixture,
 * and a test empties that log between actions so that each expectation covers one action.
 * Callbacks caused by switching or adding things are logged at the call itself, while steps and
 * destruction wait for the next frame. Other tests cover lookups, handles and parenting on the
 * same engine.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/type_registry.h"
#include "recorder.h"

using namespace nm;
using test::Recorder;

namespace {

struct LifecycleTest : ::testing::Test {
  std::vector<std::string> log;  // outlives the engine, whose teardown still logs
  Engine engine;
  Recorder& add(GameObject* o, const std::string& id) { return o->addComponent<Recorder>(&log, id); }
  // Leaves the log empty, so the next call returns just what was logged since this one; tests also
  // call it bare to discard setup entries.
  std::vector<std::string> take() { return std::exchange(log, {}); }
};

TEST_F(LifecycleTest, OneFrameRunsTheStepsInOrder) {
  GameObject* o = engine.createObject("A");
  add(o, "a");
  EXPECT_EQ(take(), (std::vector<std::string>{"a.awake", "a.enable"}));
  engine.frame(0.02);  // exactly one physics step
  EXPECT_EQ(take(), (std::vector<std::string>{"a.start", "a.fixed", "a.update", "a.late", "a.gui"}));
  engine.frame(0.01);  // half a step owed: no physics step this frame
  EXPECT_EQ(take(), (std::vector<std::string>{"a.update", "a.late", "a.gui"}));
  // The 0.01 left from the frame before makes up a whole 0.02 step.
  engine.frame(0.01);
  EXPECT_EQ(take(), (std::vector<std::string>{"a.fixed", "a.update", "a.late", "a.gui"}));
  engine.destroy(o);
  EXPECT_NE(engine.find("A"), o) << "a destroyed object leaves lookups at once";
  engine.frame(0.0);
  EXPECT_EQ(take(), (std::vector<std::string>{"a.disable", "a.destroy"}))
      << "no more steps once destroyed; it goes at the end of the frame";
}

// A type of its own, because the start order is registered per typeid and not per object.
struct Early : Recorder {
  using Recorder::Recorder;
};
struct Late : Recorder {
  using Recorder::Recorder;
};

TEST_F(LifecycleTest, StartStepsFollowTheTypeOrderingValue) {
  // The factories can return null because the test adds its components directly.
  TypeRegistry::instance().add("test.Early", typeid(Early), [] { return nullptr; }).startOrder = -10;
  TypeRegistry::instance().add("test.Late", typeid(Late), [] { return nullptr; }).startOrder = 10;
  GameObject* o = engine.createObject("O");
  // Added in the reverse of the expected order, so starting them in the order they were added
  // would fail.
  o->addComponent<Late>(&log, "late");
  add(o, "plain");
  o->addComponent<Early>(&log, "early");
  take();
  engine.frame(0.0);
  std::vector<std::string> starts;
  for (auto& s : take())
    if (s.ends_with(".start")) starts.push_back(s);
  EXPECT_EQ(starts, (std::vector<std::string>{"early.start", "plain.start", "late.start"}));
}

TEST_F(LifecycleTest, StartComesBeforeTheFirstPhysicsStepEvenForLateArrivals) {
  struct Spawner : Component {
    LifecycleTest* t;
    explicit Spawner(LifecycleTest* test) : t(test) {}
    void fixedUpdate() override {
      // The lookup keeps the second physics step from making a second child.
      if (!t->engine.find("Child")) t->add(t->engine.createObject("Child"), "child");
    }
  };
  engine.createObject("S")->addComponent<Spawner>(this);
  engine.frame(0.04);  // two physics steps; the child is made in the first
  auto l = take();
  // An entry that was never logged gives l.size(), which the check below rules out for the start.
  auto pos = [&](const std::string& s) { return std::find(l.begin(), l.end(), s) - l.begin(); };
  ASSERT_NE(pos("child.start"), static_cast<long>(l.size()));
  EXPECT_LT(pos("child.start"), pos("child.fixed"));
  EXPECT_LT(pos("child.start"), pos("child.update"));
}

TEST_F(LifecycleTest, InactiveObjectsGetNoStepsAndAreNotFound) {
  GameObject* parent = engine.createObject("Parent");
  GameObject* child = engine.createObject("Child", parent);
  add(child, "c");
  take();
  parent->setActive(false);
  EXPECT_EQ(take(), (std::vector<std::string>{"c.disable"}));
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  EXPECT_EQ(engine.find("Child"), nullptr);
  EXPECT_EQ(engine.findPath("Parent/Child"), child) << "paths find inactive objects";
  engine.frame(0.02);
  EXPECT_TRUE(take().empty()) << "no steps below an inactive parent";
  parent->setActive(true);
  engine.frame(0.02);
  // The enable was logged by setActive itself and the rest by the frame. Start appears here
  // because the child was switched off before its first frame.
  EXPECT_EQ(take(), (std::vector<std::string>{"c.enable", "c.start", "c.fixed", "c.update", "c.late", "c.gui"}));
  EXPECT_EQ(engine.find("Child"), child);
}

TEST_F(LifecycleTest, AnObjectMadeInactiveNeverAwakesUntilSwitchedOn) {
  auto tree = std::make_unique<GameObject>("Sleeper");
  // Switched off before the component is added and the tree attached, so neither of those wakes
  // it.
  tree->setActive(false);
  tree->addComponent<Recorder>(&log, "s");
  GameObject* o = engine.attach(std::move(tree));
  engine.frame(0.02);
  EXPECT_TRUE(take().empty());
  o->setActive(true);
  EXPECT_EQ(take(), (std::vector<std::string>{"s.awake", "s.enable"}));
}

TEST_F(LifecycleTest, DisabledComponentsSkipStepsButKeepTheirObjectFindable) {
  GameObject* o = engine.createObject("O");
  Recorder& r = add(o, "r");
  engine.frame(0.02);
  take();
  r.setEnabled(false);
  engine.frame(0.02);
  // The one entry comes from setEnabled; the frame adds none.
  EXPECT_EQ(take(), (std::vector<std::string>{"r.disable"}));
  EXPECT_EQ(engine.find("O"), o);
  r.setEnabled(true);
  EXPECT_EQ(take(), (std::vector<std::string>{"r.enable"}));
}

TEST_F(LifecycleTest, FindWalksRootsInOrderParentsFirst) {
  GameObject* a = engine.createObject("A");
  // Gives A/Mid/X, which is deeper than the root X made next yet still found first.
  GameObject* deep = engine.createObject("X", engine.createObject("Mid", a));
  GameObject* b = engine.createObject("X");
  EXPECT_EQ(engine.find("X"), deep) << "the first root's subtree comes before the next root";
  deep->setActive(false);
  EXPECT_EQ(engine.find("X"), b);
}

TEST_F(LifecycleTest, HandlesEmptyOnceTheTargetIsDestroyed) {
  GameObject* o = engine.createObject("O");
  Recorder& r = add(o, "r");
  Ref<GameObject> ro(o);
  Ref<Recorder> rc(&r);
  EXPECT_EQ(ro.get(), o);
  EXPECT_EQ(rc.get(), &r);
  engine.destroy(o);
  // Destruction is completed at the end of a frame, so a zero-length one is run before the handles
  // are checked.
  engine.frame(0.0);
  EXPECT_FALSE(ro);
  EXPECT_FALSE(rc);
  // A new object may reuse the slot; the old handle still reads empty.
  engine.createObject("New");
  EXPECT_FALSE(ro);
}

TEST_F(LifecycleTest, DestroyedComponentGoesAloneAtTheEndOfTheFrame) {
  GameObject* o = engine.createObject("O");
  Recorder& r = add(o, "r");
  add(o, "keep");
  // Gets the start callbacks out of the way, so they don't show up in the log checked below.
  engine.frame(0.0);
  take();
  engine.destroy(&r);
  engine.frame(0.0);
  EXPECT_EQ(take(), (std::vector<std::string>{"keep.update", "keep.late", "keep.gui", "r.disable", "r.destroy"}))
      << "the destroyed component gets no more steps; its neighbour does";
  EXPECT_EQ(o->componentCount(), 1u);
}

TEST_F(LifecycleTest, TimeScaleZeroStopsPhysicsAndTheClockButNotFrames) {
  GameObject* o = engine.createObject("O");
  add(o, "a");
  engine.frame(0.02);
  take();
  engine.clock().setTimeScale(0);
  const double t = engine.clock().time();
  engine.frame(0.02);
  // At normal speed these 0.02 s would have brought an "a.fixed" as well.
  EXPECT_EQ(take(), (std::vector<std::string>{"a.update", "a.late", "a.gui"}));
  EXPECT_EQ(engine.clock().time(), t);
}

TEST_F(LifecycleTest, ReparentingKeepsTheWorldPose) {
  GameObject* p = engine.createObject("P");
  p->setPosition({10, 0, 0});
  p->setEulerAngles({0, 90, 0});
  GameObject* c = engine.createObject("C");
  c->setPosition({10, 0, 5});
  // The world pose is kept by recomputing the local one: the offset from the parent is (0, 0, 5)
  // in the world, which the parent's quarter turn about y makes (-5, 0, 0).
  c->setParent(p);
  EXPECT_NEAR(glm::distance(c->position(), Vec3(10, 0, 5)), 0.0f, 1e-5f);
  EXPECT_NEAR(glm::distance(c->localPosition(), Vec3(-5, 0, 0)), 0.0f, 1e-5f)
      << "+z of the world is -x of a parent turned 90 degrees";
  EXPECT_EQ(c->path(), "P/C");
}

}  // namespace
