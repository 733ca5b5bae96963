// A trigger's verdict on a body (each of its boxes apart, or deep in the trigger, with room to
// spare) is kept while the two move less than the room relative to each other: these cases creep,
// turn, jump and reshape parties across such rooms and check that the events come on the very
// steps on which testing every pair in full on every step gives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "physics_scene.h"

namespace nm::test {
namespace {

struct Logger : Component {
  std::vector<std::string>* out = nullptr;
  const int* step = nullptr;
  void onTriggerEnter(Collider& o) override { add("enter", o); }
  void onTriggerExit(Collider& o) override { add("exit", o); }
  void add(const char* kind, Collider& o) {
    out->push_back(std::to_string(*step) + " " + gameObject().name() + " " + kind + " " + o.gameObject().name());
  }
};

struct CoherenceCase {
  const char* name;
  // Builds the scene; every object put in `logged` writes its events down.
  std::function<void(PhysicsScene&, std::vector<GameObject*>& logged)> build;
  std::function<void(PhysicsScene&, std::vector<GameObject*>& logged, int step)> move;
  int steps;
  std::vector<std::string> mustSee;  // lines the full test must give (so the case tells something)
};

std::vector<std::string> run(const CoherenceCase& c, bool retestEverything) {
  PhysicsScene s;
  std::vector<std::string> log;
  int step = 0;
  std::vector<GameObject*> objects;
  c.build(s, objects);
  for (GameObject* o : objects) {
    auto& l = o->addComponent<Logger>();
    l.out = &log;
    l.step = &step;
  }
  for (step = 0; step < c.steps; ++step) {
    // A layer rule set again makes the world test every pair in full.
    if (retestEverything) s.world.setLayerCollision(31, 31, true);
    c.move(s, objects, step);
    s.step();
  }
  return log;
}

GameObject* boxOn(PhysicsScene& s, GameObject* parent, const std::string& name, Vec3 local, Vec3 size, bool trigger) {
  GameObject* o = s.engine.createObject(name, parent);
  o->setLocalPosition(local);
  auto& b = o->addComponent<BoxCollider>();
  b.size = size;
  b.isTrigger = trigger;
  return o;
}

Quat yaw(float radians) { return glm::angleAxis(radians, Vec3(0, 1, 0)); }

// A box on a kinematic body of its own (what keeps verdicts is a trigger's on a body).
GameObject* bodyBox(PhysicsScene& s, const std::string& name, Vec3 pos, Vec3 size, Quat rot = Quat(1, 0, 0, 0)) {
  GameObject* o = s.staticBox(name, pos, size, rot);
  o->addComponent<Rigidbody>().isKinematic = true;
  return o;
}

TEST(KeptVerdicts, EventsComeOnTheStepsTheFullTestGives) {
  // A trigger, and a body with one box short of it and one inside it on a layer it does not meet.
  auto hiddenBox = [](PhysicsScene& s, std::vector<GameObject*>& l) {
    s.world.setLayerCollision(0, 6, false);
    l.push_back(s.trigger("A", {0, 0, 0}, Vec3(1)));
    GameObject* car = s.object("Car", {0, 0, -3});
    car->addComponent<Rigidbody>().isKinematic = true;
    boxOn(s, car, "Far", {0, 0, -2}, Vec3(1), false);
    boxOn(s, car, "Hidden", {0, 0, 3}, Vec3(1), false)->setLayer(6);
  };
  // A long turned trigger volume, and a car of three trigger boxes (one on a layer the volume
  // does not meet) crossing it slantwise, in through one long side and out through the other:
  // nose and tail stand 3.4 m apart across the edges, so the car's middle is well inside while
  // one end is still out.
  auto crossing = [](bool volumeFirst) {
    return [volumeFirst](PhysicsScene& s, std::vector<GameObject*>& l) {
      s.world.setLayerCollision(0, 6, false);
      auto volume = [&] {
        GameObject* v = s.trigger("Road", {0, 0, 0}, {22.8f, 8, 60});
        v->setRotation(yaw(0.5f));
        l.push_back(v);
      };
      if (volumeFirst) volume();
      GameObject* car = s.object("Car", {-30, 0, 12}, yaw(2.07f));
      car->addComponent<Rigidbody>().isKinematic = true;
      l.push_back(boxOn(s, car, "Front", {0, 0, 2.5f}, {1.8f, 1.2f, 1.6f}, true));
      l.push_back(boxOn(s, car, "Back", {0, 0, -2.5f}, {1.8f, 1.2f, 1.6f}, true));
      boxOn(s, car, "Roof", {0, 0.9f, 0}, {1.6f, 0.4f, 3}, true)->setLayer(6);
      if (!volumeFirst) volume();
    };
  };
  auto drive = [](PhysicsScene& s, std::vector<GameObject*>&, int step) {
    const float k = static_cast<float>(step);
    s.engine.find("Car")->setPositionAndRotation({-30 + 0.15f * k, 0, 12}, yaw(2.07f + 0.001f * k));
  };
  const CoherenceCase cases[] = {
      {"a car's trigger boxes crossing a long turned volume made before them", crossing(true), drive, 400,
       {"132 Road enter Front", "169 Road enter Back", "321 Road exit Front", "357 Road exit Back"}},
      {"a car's trigger boxes crossing a long turned volume made after them", crossing(false), drive, 400,
       {"132 Front enter Road", "169 Back enter Road", "321 Front exit Road", "357 Back exit Road"}},
      // 1 cm a step: each step is far inside the room, their sum crosses it.
      {"a trigger creeping through a body's box, 5 mm past touching on either side",
       [](PhysicsScene& s, std::vector<GameObject*>& l) {
         l.push_back(s.trigger("A", {-3.005f, 0, 0}, Vec3(1)));
         l.push_back(bodyBox(s, "B", {0, 0, 0}, Vec3(1)));
       },
       [](PhysicsScene&, std::vector<GameObject*>& l, int step) {
         l[0]->setPosition({-3.005f + 0.01f * static_cast<float>(step), 0, 0});
       },
       420, {"201 A enter B", "401 A exit B"}},
      {"a body's small box creeping out of a big trigger it starts deep inside",
       [](PhysicsScene& s, std::vector<GameObject*>& l) {
         l.push_back(s.trigger("Zone", {0, 0, 0}, Vec3(20)));
         l.push_back(bodyBox(s, "A", {0.003f, 0, 0}, Vec3(1)));
       },
       [](PhysicsScene&, std::vector<GameObject*>& l, int step) {
         l[1]->setPosition({0.003f + 0.02f * static_cast<float>(step), 0, 0});
       },
       540, {"0 Zone enter A", "525 Zone exit A"}},
      // The centre stands still: only the turn brings the far end round.
      {"a long thin trigger turning on its centre sweeps over a box 9 m out",
       [](PhysicsScene& s, std::vector<GameObject*>& l) {
         l.push_back(s.trigger("Rod", {0, 0, 0}, {20, 0.2f, 0.2f}));
         l.push_back(bodyBox(s, "B", {0, 0, 9}, Vec3(0.5f)));
       },
       [](PhysicsScene&, std::vector<GameObject*>& l, int step) {
         l[0]->setRotation(yaw(-0.0035f * static_cast<float>(step)));
       },
       900, {}},
      // The rod reaches less than the box: it is the rod's own turn, not where it stands, that
      // brings an end to the box's near edge (the box stands edge on, so that their boxes in the
      // trees meet well before they do).
      {"a rod turning on its centre until an end reaches the edge of a big box",
       [](PhysicsScene& s, std::vector<GameObject*>& l) {
         l.push_back(s.trigger("Rod", {0, 0, 0}, {10, 0.2f, 0.2f}));
         l.push_back(bodyBox(s, "Wall", {0, 0, 19}, Vec3(20), yaw(0.7853982f)));
       },
       [](PhysicsScene&, std::vector<GameObject*>& l, int step) {
         l[0]->setRotation(yaw(0.0035f * static_cast<float>(step)));
       },
       600, {}},
      {"a trigger riding a kinematic body, turning and creeping past a box",
       [](PhysicsScene& s, std::vector<GameObject*>& l) {
         GameObject* car = s.object("Car", {-4, 0, 0});
         car->addComponent<Rigidbody>().isKinematic = true;
         l.push_back(boxOn(s, car, "Nose", {0, 0, 3}, {0.4f, 0.4f, 2}, true));
         l.push_back(boxOn(s, car, "Tail", {0, 0, -3}, {0.4f, 0.4f, 2}, true));
         l.push_back(bodyBox(s, "B", {0, 0, 0}, Vec3(1)));
       },
       [](PhysicsScene&, std::vector<GameObject*>& l, int step) {
         const float k = static_cast<float>(step);
         l[0]->parent()->setPositionAndRotation({-4 + 0.006f * k, 0, 0}, yaw(0.004f * k));
       },
       1000, {}},
      {"a kinematic body of two boxes turning and creeping past a still trigger",
       [](PhysicsScene& s, std::vector<GameObject*>& l) {
         l.push_back(s.trigger("A", {0, 0, 0}, Vec3(1)));
         GameObject* car = s.object("Car", {-5, 0, 0});
         car->addComponent<Rigidbody>().isKinematic = true;
         boxOn(s, car, "Front", {0, 0, 2.5f}, {1, 1, 1.8f}, false);
         boxOn(s, car, "Back", {0, 0, -2.5f}, {1, 1, 1.8f}, false);
       },
       [](PhysicsScene& s, std::vector<GameObject*>&, int step) {
         const float k = static_cast<float>(step);
         s.engine.find("Car")->setPositionAndRotation({-5 + 0.005f * k, 0, 0}, yaw(0.005f * k));
       },
       1200, {}},
      {"a trigger standing 5 m off, put into a body's box and back in one step each",
       [](PhysicsScene& s, std::vector<GameObject*>& l) {
         l.push_back(s.trigger("A", {-6, 0, 0}, Vec3(1)));
         l.push_back(bodyBox(s, "B", {0, 0, 0}, Vec3(1)));
       },
       [](PhysicsScene&, std::vector<GameObject*>& l, int step) {
         if (step == 20) l[0]->setPosition({-0.9f, 0, 0});
         if (step == 30) l[0]->setPosition({-6, 0, 0});
         if (step == 40) l[0]->setPositionAndRotation({-0.9f, 0, 0}, yaw(0.7f));
         if (step > 40) l[0]->setPosition({-0.9f - 0.001f * static_cast<float>(step - 40), 0, 0});
       },
       60, {"20 A enter B", "30 A exit B", "40 A enter B"}},
      // Nothing moves: the other party's shape, or what passes the rules, changes in place.
      // Corner on, 0.28 m from the trigger, their boxes in the trees meeting.
      {"a body's box grown where it stands into a trigger that barely moves",
       [](PhysicsScene& s, std::vector<GameObject*>& l) {
         l.push_back(s.trigger("A", {-1.2f, 0, 0}, Vec3(1)));
         l.push_back(bodyBox(s, "B", {0, 0, 0.9f}, Vec3(1), yaw(0.7853982f)));
       },
       [](PhysicsScene&, std::vector<GameObject*>& l, int step) {
         l[0]->setPosition({-1.2f + 1e-4f * static_cast<float>(step), 0, 0});
         if (step == 15) l[1]->getComponent<BoxCollider>()->size = Vec3(3);
       },
       30, {"15 A enter B"}},
      {"a trigger grown where it stands into a body's box, the box barely moving",
       [](PhysicsScene& s, std::vector<GameObject*>& l) {
         l.push_back(s.trigger("A", {-1.2f, 0, 0}, Vec3(1)));
         l.push_back(bodyBox(s, "B", {0, 0, 0.9f}, Vec3(1), yaw(0.7853982f)));
       },
       [](PhysicsScene&, std::vector<GameObject*>& l, int step) {
         l[1]->setPosition({0, 0, 0.9f + 1e-4f * static_cast<float>(step)});
         if (step == 15) l[0]->getComponent<BoxCollider>()->size = Vec3(3);
       },
       30, {"15 A enter B"}},
      {"a body's box slid towards a trigger within its body, the body standing",
       [](PhysicsScene& s, std::vector<GameObject*>& l) {
         l.push_back(s.trigger("A", {0, 0, 0}, Vec3(1)));
         GameObject* car = s.object("Car", {-2.005f, 0, 0});
         car->addComponent<Rigidbody>().isKinematic = true;
         boxOn(s, car, "Still", {0, 0, -2}, Vec3(1), false);
         boxOn(s, car, "Slider", {0, 0, 0}, Vec3(1), false);
       },
       [](PhysicsScene& s, std::vector<GameObject*>&, int step) {
         s.engine.findPath("Car/Slider")->setLocalPosition({0.01f * static_cast<float>(step), 0, 0});
       },
       200, {"101 A enter Slider"}},
      {"a body's box put on a layer the trigger meets while nothing moves",
       hiddenBox,
       [](PhysicsScene& s, std::vector<GameObject*>&, int step) {
         if (step < 10) s.engine.find("Car")->setPosition({0, 0, -3 - 1e-4f * static_cast<float>(step)});
         if (step == 15) s.engine.findPath("Car/Hidden")->setLayer(0);
       },
       30, {"15 A enter Hidden"}},
      {"the rule between a body's box's layer and the trigger's turned on while nothing moves",
       hiddenBox,
       [](PhysicsScene& s, std::vector<GameObject*>&, int step) {
         if (step < 10) s.engine.find("Car")->setPosition({0, 0, -3 - 1e-4f * static_cast<float>(step)});
         if (step == 15) s.world.setLayerCollision(0, 6, true);
       },
       30, {"15 A enter Hidden"}},
  };
  for (const CoherenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> full = run(c, true);
    const std::vector<std::string> kept = run(c, false);
    EXPECT_EQ(kept, full);
    EXPECT_FALSE(full.empty());
    for (const std::string& line : c.mustSee) EXPECT_NE(std::find(full.begin(), full.end(), line), full.end()) << line;
  }
}

// Something solid that moves looks for the triggers that did not move, which test it on their
// behalf; a trigger that moved lately is filed apart from the still ones for a few tests after
// it stops, and then with them. Each case stops a trigger (a car's, a parked car's teleported,
// one on a child moved within its car, one put on another layer as it stops) and jumps a solid
// (a kinematic body's box, or a static box) into it `wait` steps later and out again: before, on
// and after the step on which the trigger goes back among the still ones, the events come when
// the full test gives them.
TEST(KeptVerdicts, SolidsJumpingIntoTriggersThatJustStoppedAreSeen) {
  struct Stopper {
    const char* name;
    const char* trigger;  // its name
    std::function<void(PhysicsScene&, std::vector<GameObject*>&)> build;  // the trigger first
    std::function<void(PhysicsScene&, std::vector<GameObject*>&, int step)> move;  // stops at step 10
  };
  const Stopper stoppers[] = {
      {"a trigger on a child of a car driving, then parked", "Nose",
       [](PhysicsScene& s, std::vector<GameObject*>& l) {
         GameObject* car = s.object("Car", {-5, 0, -2});
         car->addComponent<Rigidbody>().isKinematic = true;
         l.push_back(boxOn(s, car, "Nose", {0, 0, 2}, Vec3(1), true));
       },
       [](PhysicsScene& s, std::vector<GameObject*>&, int step) {
         const float k = static_cast<float>(step);
         if (step <= 10) s.engine.find("Car")->setPositionAndRotation({-5 + 0.5f * k, 0, -2}, yaw(0.01f * k));
       }},
      {"a trigger on a car parked far off, teleported next to the solid", "Nose",
       [](PhysicsScene& s, std::vector<GameObject*>& l) {
         GameObject* car = s.object("Car", {-40, 0, 3}, yaw(1));
         car->addComponent<Rigidbody>().isKinematic = true;
         l.push_back(boxOn(s, car, "Nose", {0, 0, 2}, Vec3(1), true));
       },
       [](PhysicsScene& s, std::vector<GameObject*>&, int step) {
         if (step == 10) s.engine.find("Car")->setPositionAndRotation({0, 0, -2}, Quat(1, 0, 0, 0));
       }},
      {"a trigger slid within a standing car, then left", "Nose",
       [](PhysicsScene& s, std::vector<GameObject*>& l) {
         GameObject* car = s.object("Car", {0, 0, -2});
         car->addComponent<Rigidbody>().isKinematic = true;
         l.push_back(boxOn(s, car, "Nose", {-5, 0, 2}, Vec3(1), true));
       },
       [](PhysicsScene&, std::vector<GameObject*>& l, int step) {
         if (step <= 10) l[0]->setLocalPosition({-5 + 0.5f * static_cast<float>(step), 0, 2});
       }},
      {"a standalone trigger moving, put on a layer that meets the solids as it stops", "Gate",
       [](PhysicsScene& s, std::vector<GameObject*>& l) {
         s.world.setLayerCollision(0, 6, false);
         l.push_back(s.trigger("Gate", {-5, 0, 0}, Vec3(1)));
         l[0]->setLayer(6);
       },
       [](PhysicsScene&, std::vector<GameObject*>& l, int step) {
         if (step < 10) l[0]->setPosition({-5 + 0.5f * static_cast<float>(step + 1), 0, 0});
         if (step == 10) l[0]->setLayer(0);
       }},
  };
  // Whatever stopped ends at about (0, 0, 0); the solid stands 6 m off until it jumps.
  const bool bodies[] = {true, false};
  for (const Stopper& st : stoppers) {
    for (const bool body : bodies) {
      for (const int wait : {1, 4, 7, 8, 9, 14}) {
        const std::string name = std::string(st.name) + (body ? ", a body's box" : ", a static box") + " jumping in " +
                                 std::to_string(wait) + " steps after";
        const CoherenceCase c{
            name.c_str(),
            [&st, body](PhysicsScene& s, std::vector<GameObject*>& l) {
              st.build(s, l);
              l.push_back(body ? bodyBox(s, "Solid", {0, 0, 6}, Vec3(1)) : s.staticBox("Solid", {0, 0, 6}, Vec3(1)));
            },
            [&st, wait](PhysicsScene& s, std::vector<GameObject*>& l, int step) {
              st.move(s, l, step);
              if (step == 10 + wait) l.back()->setPosition({0.3f, 0, 0.4f});
              if (step == 13 + wait) l.back()->setPosition({0, 0, 6});
            },
            30,
            {}};
        SCOPED_TRACE(name);
        const std::vector<std::string> full = run(c, true);
        const std::vector<std::string> kept = run(c, false);
        EXPECT_EQ(kept, full);
        // The trigger sees the solid come on the step it jumps in, and go on the step it jumps out.
        for (const std::string& line : {std::to_string(10 + wait) + " " + st.trigger + " enter Solid",
                                        std::to_string(13 + wait) + " " + st.trigger + " exit Solid"})
          EXPECT_NE(std::find(full.begin(), full.end(), line), full.end()) << line;
      }
    }
  }
}

}  // namespace
}  // namespace nm::test
