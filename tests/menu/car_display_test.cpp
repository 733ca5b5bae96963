// setTargetCar and selectCarScript aim the follow camera in their start steps, before the
// camera takes its target, whatever order the components came to life in.
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "camera/follow_target_car.h"
#include "menu/car_display.h"
#include "menu_rig.h"
#include "platform/render/camera.h"

using namespace nm;
using nm::test::MenuRig;

namespace {

struct Display {
  Engine& engine;
  std::vector<Ref<GameObject>> cars;
  GameObject* sceneTarget = nullptr;
  explicit Display(Engine& e) : engine(e) {
    for (int i = 0; i < 4; ++i) cars.push_back(engine.createObject("Car" + std::to_string(i)));
    sceneTarget = engine.createObject("SceneTarget");
  }
  // The camera's follow component is made first, so only the ordering value puts the aimers
  // before it.
  followTargetCar& camera(GameObject* o) {
    auto& f = o->addComponent<followTargetCar>();
    f.target = sceneTarget;
    return f;
  }
};

TEST(CarDisplay, SetTargetCarAimsAtTheStoredCar) {
  struct Case {
    const char* label;
    std::optional<int> stored;
    int car;
    bool logs;
  } cases[] = {
      {"no key", std::nullopt, 0, false},
      {"carIndex 3", 3, 3, false},
      {"past the list", 4, 0, true},
      {"largest int", INT_MAX, 0, true},
      {"negative", -1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MenuRig r([&](Store& s) {
      if (c.stored) s.setInt("carIndex", *c.stored);
    }, "1");
    Display d(r.engine);
    GameObject* cam = r.engine.createObject("Camera");
    followTargetCar& follow = d.camera(cam);
    cam->addComponent<setTargetCar>().cars = d.cars;
    r.frame();
    EXPECT_EQ(follow.followed(), d.cars[static_cast<size_t>(c.car)].get());
    EXPECT_EQ(r.logged("carIndex"), c.logs);
  }
}

TEST(CarDisplay, SelectCarScriptAimsOnlyOnceACarIndexIsStored) {
  struct Case {
    const char* label;
    std::optional<int> stored;
    bool aims;
  } cases[] = {{"no key", std::nullopt, false}, {"carIndex 3", 3, true}, {"carIndex 0", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MenuRig r([&](Store& s) {
      if (c.stored) s.setInt("carIndex", *c.stored);
    }, "1");
    Display d(r.engine);
    GameObject* cam = r.engine.createObject("Camera");
    auto& camera = cam->addComponent<Camera>();
    followTargetCar& follow = d.camera(cam);
    auto& select = r.engine.createObject("Selector")->addComponent<selectCarScript>();
    select.cars = d.cars;
    select.camera = &camera;
    select.carIndex = 1;  // its own index decides the car, not the stored one
    r.frame();
    EXPECT_EQ(follow.followed(), c.aims ? d.cars[1].get() : d.sceneTarget);
  }
}

}  // namespace
