// Overlaps are tested again only where something moved: these cases move one party at a time
// (or change only what may meet what) and check that the other party's state follows.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "physics_scene.h"

namespace nm::test {
namespace {

TEST(TriggerBookkeeping, OnlyOnePartyMovesYetBothSeeEnterAndExit) {
  const TwoPartyCase cases[] = {
      {"a static collider moved by its pose through a trigger that stays",
       [](PhysicsScene& s, GameObject*& a, GameObject*& b) {
         a = s.trigger("A", {0, 0, 0}, Vec3(1));
         b = s.staticBox("B", {0, 0, -4}, Vec3(1));
       },
       [](PhysicsScene&, GameObject*, GameObject* b, int step) { b->setPosition({0, 0, -4 + step * 0.1f}); },
       80, 1, 1},
      {"the later of two triggers moved through the earlier one",
       [](PhysicsScene& s, GameObject*& a, GameObject*& b) {
         a = s.trigger("A", {0, 0, 0}, Vec3(1));
         b = s.trigger("B", {0, 0, -4}, Vec3(1));
       },
       [](PhysicsScene&, GameObject*, GameObject* b, int step) { b->setPosition({0, 0, -4 + step * 0.1f}); },
       80, 1, 1},
      {"a trigger moved away from a body asleep inside it, and back",
       [](PhysicsScene& s, GameObject*& a, GameObject*& b) {
         s.staticBox("Floor", {0, -0.5f, 0}, {20, 1, 20});
         a = s.trigger("A", {0, 1.0f, 0}, {3, 1.8f, 3});  // clear of the floor
         b = &s.bodyBox("B", {0, 0.5f, 0}, Vec3(1), 1)->gameObject();
       },
       [](PhysicsScene&, GameObject* a, GameObject* b, int step) {
         if (step == 150) {
           EXPECT_TRUE(b->getComponent<Rigidbody>()->isSleeping());
           a->setPosition({8, 1.0f, 0});
         }
         if (step == 160) a->setPosition({0, 1.0f, 0});
       },
       170, 2, 1},
      // A trigger's tree keeps room ahead of where it is going: turning back leaves that room at
      // once, and what lies in the room but not in the trigger's own box is not met.
      {"a trigger driven steadily past a static box, then back the other way",
       [](PhysicsScene& s, GameObject*& a, GameObject*& b) {
         a = s.trigger("A", {0, 0, -6}, Vec3(1));
         b = s.staticBox("B", {0, 0, 0}, Vec3(1));
       },
       [](PhysicsScene&, GameObject* a, GameObject*, int step) {
         a->setPosition({0, 0, step < 40 ? -6 + step * 0.3f : 6 - (step - 40) * 0.3f});
       },
       80, 2, 2},
      {"a fast trigger stopped a metre short of another, then pushed into it and pulled away",
       [](PhysicsScene& s, GameObject*& a, GameObject*& b) {
         a = s.trigger("A", {0, 0, -10}, Vec3(1));
         b = s.trigger("B", {0, 0, 0}, Vec3(1));
       },
       [](PhysicsScene&, GameObject* a, GameObject*, int step) {
         if (step <= 16) a->setPosition({0, 0, -10 + step * 0.5f});  // ends 1 m short
         if (step == 24) a->setPosition({0, 0, -0.5f});
         if (step == 28) a->setPosition({0, 0, -10});
       },
       32, 1, 1},
      // A trigger that stops is filed with the still ones, which a moving collider is tested
      // against.
      {"a trigger driven into a static box and stopped there, the box then taken out and back",
       [](PhysicsScene& s, GameObject*& a, GameObject*& b) {
         a = s.trigger("A", {0, 0, -10}, Vec3(1));
         b = s.staticBox("B", {0, 0, 0}, Vec3(1));
       },
       [](PhysicsScene&, GameObject* a, GameObject* b, int step) {
         if (step <= 10) a->setPosition({0, 0, -10 + step * 1.0f});
         if (step == 15 || step == 25) b->setPosition({5, 0, 0});
         if (step == 20) b->setPosition({0, 0, 0});
       },
       30, 2, 2},
  };
  for (const TwoPartyCase& c : cases) runTwoPartyCase(c);
}

TEST(TriggerBookkeeping, ChangedLayerRulesEndAndRestartOverlapsWhereNothingMoves) {
  PhysicsScene s;
  GameObject* zone = s.trigger("Zone", {0, 0, 0}, {4, 4, 4});
  auto& log = zone->addComponent<EventLog>();
  GameObject* visitor = s.staticBox("Visitor", {0, 0, 0}, Vec3(1));
  s.step(3);
  ASSERT_EQ(log.count("enter"), 1);
  s.world.setLayerCollision(0, 0, false);  // the rule between the two layers
  s.step(3);
  EXPECT_EQ(log.count("exit"), 1);
  s.world.setLayerCollision(0, 0, true);
  s.step(3);
  EXPECT_EQ(log.count("enter"), 2);
  s.world.setLayerCollision(0, 7, false);
  visitor->setLayer(7);  // the object's own layer
  s.step(3);
  EXPECT_EQ(log.count("exit"), 2);
  visitor->setLayer(0);
  s.step(3);
  EXPECT_EQ(log.count("enter"), 3);
}

// A busy scene of every kind of mover, run once with the bookkeeping and once testing every pair
// on every step (a layer rule set on each step makes the world test everything again): the two
// event logs must be the same, step by step.
std::vector<std::string> busyRun(bool retestEverything) {
  PhysicsScene s;
  std::vector<std::string> log;
  struct Logger : Component {
    std::vector<std::string>* out;
    const int* step;
    void onTriggerEnter(Collider& o) override { add("enter", o); }
    void onTriggerExit(Collider& o) override { add("exit", o); }
    void add(const char* kind, Collider& o) {
      out->push_back(std::to_string(*step) + " " + gameObject().name() + " " + kind + " " + o.gameObject().name());
    }
  };
  int step = 0;
  auto logged = [&](GameObject* o) {
    auto& l = o->addComponent<Logger>();
    l.out = &log;
    l.step = &step;
    return o;
  };
  s.staticBox("Floor", {0, -0.5f, 0}, {40, 1, 40});
  logged(s.trigger("ZoneA", {-4, 1, 0}, {4, 3, 4}));
  logged(s.trigger("ZoneB", {4, 1, 0}, {4, 3, 4}));
  GameObject* slider = logged(s.trigger("Slider", {0, 1, -6}, {2, 2, 2}));
  GameObject* sweeper = logged(s.trigger("Sweeper", {0, 1, 6}, {2, 2, 2}));
  sweeper->addComponent<Rigidbody>().isKinematic = true;
  GameObject* crate = logged(s.staticBox("Crate", {10, 1, 10}, Vec3(1)));
  std::vector<Rigidbody*> bodies;
  for (int i = 0; i < 10; ++i) {
    const float x = -7.0f + 1.6f * static_cast<float>(i);
    Rigidbody* rb = i % 2 ? s.bodySphere("Ball" + std::to_string(i), {x, 2.0f + 0.3f * i, 0.5f * (i % 3)}, 0.4f, 1)
                          : s.bodyBox("Box" + std::to_string(i), {x, 2.0f + 0.3f * i, -0.5f * (i % 3)}, Vec3(0.8f), 1);
    logged(&rb->gameObject());
    bodies.push_back(rb);
  }
  for (step = 0; step < 400; ++step) {
    if (retestEverything) s.world.setLayerCollision(31, 31, true);
    const float t = static_cast<float>(step) * 0.02f;
    sweeper->setPosition({6 * std::sin(t * 0.9f), 1, 6 * std::cos(t * 0.9f)});
    if (step % 60 == 30) slider->setPosition({step % 120 == 30 ? -4.0f : 4.0f, 1, 0});
    if (step % 60 == 0) slider->setPosition({0, 1, -6});
    if (step == 150) crate->setPosition({4, 1, 0});
    if (step == 250) crate->setPosition({10, 1, 10});
    if (step == 200) bodies[3]->setVelocity({0, 6, 3});
    if (step == 300) bodies[6]->gameObject().setLayer(5);
    if (step == 320) s.world.setLayerCollision(0, 5, false);
    s.step();
  }
  return log;
}

TEST(TriggerBookkeeping, SameEventsAsTestingEveryPairEveryStep) {
  const std::vector<std::string> kept = busyRun(false);
  const std::vector<std::string> full = busyRun(true);
  EXPECT_GT(kept.size(), 40u);  // the scene is busy enough to tell
  EXPECT_EQ(kept, full);
}

// A kinematic body carrying a shell of triggers on two layers (layer 0 meets the crates and the
// other shell's layer-0 panels, layer 4 only the gate on layer 5) sweeps through crates, the gate
// and a second shell: the shell's triggers, tested together, must see what each sees when every
// pair is tested alone.
std::vector<std::string> shellRun(bool retestEverything) {
  PhysicsScene s;
  std::vector<std::string> log;
  int step = 0;
  struct Logger : Component {
    std::vector<std::string>* out;
    const int* step;
    void onTriggerEnter(Collider& o) override { out->push_back(std::to_string(*step) + " " + gameObject().name() + " enter " + o.gameObject().name()); }
    void onTriggerExit(Collider& o) override { out->push_back(std::to_string(*step) + " " + gameObject().name() + " exit " + o.gameObject().name()); }
  };
  auto logged = [&](GameObject* o) {
    auto& l = o->addComponent<Logger>();
    l.out = &log;
    l.step = &step;
    return o;
  };
  s.world.setLayerCollision(4, 4, false);  // shell panels on layer 4 never meet each other
  s.world.setLayerCollision(4, 0, false);  // ... nor the crates
  s.world.setLayerCollision(0, 5, false);  // the gate meets only layer 4
  auto shell = [&](const std::string& name, Vec3 at) {
    GameObject* root = s.object(name, at);
    root->addComponent<Rigidbody>().isKinematic = true;
    const Vec3 panels[] = {{0, 0, 2.2f}, {0, 0, -2.2f}, {1.1f, 0, 0}, {-1.1f, 0, 0}};
    for (int i = 0; i < 4; ++i) {
      GameObject* p = s.engine.createObject(name + "Panel" + std::to_string(i), root);
      p->setLocalPosition(panels[i]);
      p->setLayer(i % 2 ? 4 : 0);
      auto& box = p->addComponent<BoxCollider>();
      box.isTrigger = true;
      box.size = i < 2 ? Vec3(2, 1, 0.2f) : Vec3(0.2f, 1, 4.4f);
      logged(p);
    }
    return root;
  };
  GameObject* a = shell("A", {0, 1, -20});
  GameObject* b = shell("B", {1.5f, 1, 10});
  for (int i = 0; i < 6; ++i) logged(s.staticBox("Crate" + std::to_string(i), {-1.5f + 0.6f * i, 1, -10.0f + 4.0f * i}, Vec3(0.8f)));
  logged(s.trigger("Gate", {0, 1, 0}, {6, 3, 0.5f}))->setLayer(5);
  for (step = 0; step < 260; ++step) {
    if (retestEverything) s.world.setLayerCollision(31, 31, true);
    const float t = static_cast<float>(step) * 0.02f;
    a->setPositionAndRotation({0.8f * std::sin(t * 3), 1, -20 + 8 * t}, glm::angleAxis(0.3f * std::sin(t * 2), Vec3(0, 1, 0)));
    b->setPosition({1.5f, 1, 10 - 3 * t});
    s.step();
  }
  return log;
}

TEST(TriggerBookkeeping, TriggersOfOneBodyTestedTogetherSeeWhatEachSeesAlone) {
  const std::vector<std::string> together = shellRun(false);
  const std::vector<std::string> alone = shellRun(true);
  EXPECT_GT(together.size(), 30u);  // busy enough to tell
  EXPECT_EQ(together, alone);
}

}  // namespace
}  // namespace nm::test
