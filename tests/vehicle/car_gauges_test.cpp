// The HUD's speed and hit-point gauges follow the player's car.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "physics_scene.h"
#include "platform/drive/car_controller.h"
#include "platform/physics/rigidbody.h"
#include "platform/store/save_store.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "vehicle/car_control.h"
#include "vehicle/car_gauges.h"

using namespace nm;
using nm::test::PhysicsScene;

namespace {

struct GaugeRig {
  GaugeRig() {
    path = std::filesystem::temp_directory_path() / ("nearmiss-gauges-" + std::to_string(::getpid()) + ".db");
    store = std::make_unique<Store>(path.string());
    setSaveStore(store.get());  // the car saves its money when it dies
    GameObject* hud = scene.engine.createObject("Gauges");
    speed = &scene.engine.createObject("Speed", hud)->addComponent<ui::Text>();
    bar = &scene.engine.createObject("Bar", hud)->addComponent<ui::Image>();
    bar->fillMethod = ui::FillMethod::Horizontal;
    hp = &scene.engine.createObject("Value", hud)->addComponent<ui::Text>();
    gauges = &hud->addComponent<CarGauges>();
    gauges->speedText = speed;
    gauges->hitPointBar = bar;
    gauges->hitPointText = hp;
  }
  // The run creates the car after the HUD exists.
  void addCar(float hitPoints) {
    GameObject* car = scene.object("Car", {0, 1, 0});
    auto& rb = car->addComponent<Rigidbody>();
    // There is no ground here, so gravity would keep pulling the car down.
    rb.useGravity = false;
    rb.mass = 1200;
    controller = &car->addComponent<CarController>();
    rules = &car->addComponent<CarControl>();
    // Set after the component is added but before the next step, so the gauges must take their
    // full value from a later step: 800 then counts as a full bar.
    rules->hitPoints = hitPoints;
  }
  ~GaugeRig() {
    setSaveStore(nullptr);
    std::filesystem::remove(path);
  }
  std::filesystem::path path;
  std::unique_ptr<Store> store;
  PhysicsScene scene;
  ui::Text* speed = nullptr;
  ui::Image* bar = nullptr;
  ui::Text* hp = nullptr;
  CarGauges* gauges = nullptr;
  // Null until addCar has run.
  CarController* controller = nullptr;
  CarControl* rules = nullptr;
};

TEST(CarGauges, ShowTheCarsSpeedAndWhatIsLeftOfItsStartingHitPoints) {
  GaugeRig r;
  r.speed->text = "scene text";
  r.scene.step();
  EXPECT_EQ(r.speed->text, "scene text") << "no car yet: nothing to show";
  r.addCar(800);  // a template may start with other than 1000
  r.scene.step();
  r.controller->body()->setVelocity({0, 0, 100 / 3.6f});
  // Without drag the speed stays at 100 km/h over the two steps; the 0.4 allowance below is tight
  // enough that anything inside it still rounds to the text 100.
  r.controller->dragCoefficient = 0;
  r.scene.step(2);
  EXPECT_NEAR(r.controller->speed(), 100, 0.4f);
  EXPECT_EQ(r.speed->text, "100");
  EXPECT_FLOAT_EQ(r.bar->fillAmount, 1.0f);
  EXPECT_EQ(r.hp->text, "800");
  // Bar values are shares of the starting 800: 600 / 800 = 0.75. 199.5 must print as 200, and a
  // negative value shows as an empty bar and 0. The -1 row comes last because stepping it kills
  // the car, which also writes to the save store.
  struct Case {
    float hitPoints;
    float fill;
    const char* text;
  } cases[] = {{600, 0.75f, "600"}, {199.5f, 199.5f / 800, "200"}, {0, 0, "0"}, {-1, 0, "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hitPoints);
    r.rules->hitPoints = c.hitPoints;
    r.scene.step();
    EXPECT_NEAR(r.bar->fillAmount, c.fill, 1e-4f);
    EXPECT_EQ(r.hp->text, c.text);
  }
}

TEST(CarGauges, TheBarTurnsFromGreenThroughAmberToRed) {
  // Built without a game object, so colorFor and fillFor have to work from their arguments and the
  // colour fields alone.
  CarGauges g;
  auto same = [](Color a, Color b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) < 1e-4f; };
  EXPECT_TRUE(same(g.colorFor(1), g.fullColor));
  EXPECT_TRUE(same(g.colorFor(0.5f), g.halfColor));
  EXPECT_TRUE(same(g.colorFor(0), g.lowColor));
  // 0.25 is midway between low and half: red stays close to the amber level while green lies
  // strictly between the two.
  const Color quarter = g.colorFor(0.25f);
  EXPECT_GT(quarter.r, g.halfColor.r - 0.06f);
  EXPECT_LT(quarter.g, g.halfColor.g);
  EXPECT_GT(quarter.g, g.lowColor.g);
  EXPECT_EQ(g.fillFor(500, 0), 0) << "no starting hit points: an empty bar, not a division by zero";
}

}  // namespace
