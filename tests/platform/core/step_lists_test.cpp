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
}

}  // namespace
}  // namespace nm
