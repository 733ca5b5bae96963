// The engine calls each step only on components whose type has it, yet in creation order and
// whatever the depth of the class that defines it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/object.h"

namespace nm {
namespace {

std::vector<std::string> calls;

struct Named : Component {
  std::string name;
};
struct Updates : Named {
  void update() override { calls.push_back(name + ".update"); }
};
struct UpdatesFromAbove : Updates {};  // the step comes from its parent class
struct LateAndGui : Named {
  void lateUpdate() override { calls.push_back(name + ".late"); }
  void onGUI() override { calls.push_back(name + ".gui"); }
};
struct CallsTheBase : Named {
  void fixedUpdate() override {
    Component::fixedUpdate();
    calls.push_back(name + ".fixed");
  }
};
struct Nothing : Named {};

template <class T>
T& add(GameObject* o, const char* name) {
  T& c = o->addComponent<T>();
  c.name = name;
  return c;
}

TEST(StepLists, EachStepReachesTheTypesThatHaveItInCreationOrder) {
  Engine engine;
  GameObject* a = engine.createObject("A");
  GameObject* b = engine.createObject("B");
  add<LateAndGui>(b, "l1");
  add<Updates>(a, "u1");
  add<Nothing>(a, "n");
  add<UpdatesFromAbove>(b, "u2");
  add<CallsTheBase>(a, "f");
  Updates& u3 = add<Updates>(a, "u3");
  engine.frame(0.02);  // start steps
  calls.clear();
  engine.frame(0.02);
  const std::vector<std::string> oneFrame = {"f.fixed", "u1.update", "u2.update", "u3.update", "l1.late", "l1.gui"};
  EXPECT_EQ(calls, oneFrame);

  // Switched off, destroyed, and made later: the lists follow.
  u3.setEnabled(false);
  engine.destroy(b);
  add<Updates>(engine.createObject("C"), "u4");
  engine.frame(0.02);
  calls.clear();
  engine.frame(0.02);
  const std::vector<std::string> later = {"f.fixed", "u1.update", "u4.update"};
  EXPECT_EQ(calls, later);

  // Switched on again, it takes its place by creation order, not the end; switched off and on
  // within a frame, and its object off and on, it still runs once.
  u3.setEnabled(true);
  a->setActive(false);
  a->setActive(true);
  u3.setEnabled(false);
  u3.setEnabled(true);
  engine.frame(0.02);
  calls.clear();
  engine.frame(0.02);
  const std::vector<std::string> back = {"f.fixed", "u1.update", "u3.update", "u4.update"};
  EXPECT_EQ(calls, back);
}

// A component that switches another on or off in the middle of a step: the walk in progress
// neither skips nor repeats anyone, what was switched off gets no more steps, and what was
// switched on runs from the next walk.
struct Switcher : Named {
  Component* target = nullptr;
  bool on = false;
  void update() override {
    calls.push_back(name + ".update");
    if (target) target->setEnabled(on);
  }
};

TEST(StepLists, SwitchingDuringAStepKeepsTheWalkInProgressWhole) {
  Engine engine;
  GameObject* o = engine.createObject("O");
  auto& u1 = add<Updates>(o, "u1");
  auto& s = add<Switcher>(o, "s");
  auto& u2 = add<Updates>(o, "u2");
  add<Updates>(o, "u3");
  engine.frame(0.02);
  s.target = &u2;
  s.on = false;
  calls.clear();
  engine.frame(0.02);
  EXPECT_EQ(calls, (std::vector<std::string>{"u1.update", "s.update", "u3.update"}));
  s.target = &u1;  // earlier in the walk: off, then on again next frame
  calls.clear();
  engine.frame(0.02);
  EXPECT_EQ(calls, (std::vector<std::string>{"u1.update", "s.update", "u3.update"}));
  s.target = &u2;
  s.on = true;
  calls.clear();
  engine.frame(0.02);
  EXPECT_EQ(calls, (std::vector<std::string>{"s.update", "u3.update"})) << "u2 joins from the next walk";
  s.target = nullptr;
  u1.setEnabled(true);
  calls.clear();
  engine.frame(0.02);
  EXPECT_EQ(calls, (std::vector<std::string>{"u1.update", "s.update", "u2.update", "u3.update"}));
}

}  // namespace
}  // namespace nm
