#pragma once
// Headless run scenes for the run controller's and the road pool's tests: an engine with its
// physics world, a save store on a temporary file, the fixture templates (Road/a, b, c: 25 m
// segments whose trigger volume covers them; Cars/car1Prefab and car2Prefab: kinematic boxes
// tagged "Car" with the car rules) and a controller built in code with its texts and panels.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/asset.h"
#include "platform/data/content.h"
#include "platform/drive/car_controller.h"
#include "platform/drive/chase_camera.h"
#include "platform/drive/register_drive.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/register_physics.h"
#include "platform/physics/shapes.h"
#include "platform/store/save_store.h"
#include "platform/ui/register.h"
#include "platform/ui/text.h"
#include "run/main_scene_script.h"
#include "run/part_script.h"
#include "run/register_run.h"
#include "vehicle/car_control.h"
#include "vehicle/register_vehicle.h"

namespace nm::test {

inline const std::string kRunFixtures = std::string(NEARMISS_TEST_FIXTURES) + "/run";

inline void registerRunTestTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  Resources::setContentDir(kRunFixtures);
  registerPrefabLoader();
  registerPhysicsTypes();
  registerUiTypes();
  registerDriveTypes();
  registerVehicleTypes();
  registerRunTypes();
}

// A save store on a fresh temporary file, current while it lives.
struct TempStore {
  std::string path;
  std::unique_ptr<Store> store;
  explicit TempStore(const std::string& tag = "") {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path = ::testing::TempDir() + "run_" + std::to_string(::getpid()) + "_" + info->name() + tag + ".db";
    std::remove(path.c_str());
    store = std::make_unique<Store>(path);
    setSaveStore(store.get());
  }
  ~TempStore() {
    setSaveStore(nullptr);
    store.reset();
    std::remove(path.c_str());
  }
  Store& operator*() { return *store; }
  Store* operator->() { return store.get(); }
};

struct RunSettings {
  std::vector<std::string> templates{"Road/a", "Road/b", "Road/c"};
  Vec3 spawn{0, 2, 0};
  Vec3 spawnAngles{0, 0, 0};       // pitch, yaw, roll of the spawn point
  Vec3 controllerAngles{0, 0, 0};  // of the run controller's own object
  float partLength = 25;
  bool camera = true;
  bool isStart = false;
  std::string nextTrack = "track2";
  uint64_t seed = 7;
};

// The run controller on "Run", created (so its creation step runs) when the rig is built.
class RunRig {
 public:
  static constexpr double kFrame = 0.02;

  explicit RunRig(Store& store, RunSettings s = {}) : world(PhysicsWorld::of(engine)) {
    registerRunTestTypes();
    (void)store;  // current through setSaveStore
    setLogToStderr(false);  // the fixture cars have no wheels, which their controller logs
    engine.random().setSeed(s.seed);
    for (const char* label : {"closeMoney", "clearStage"}) engine.createObject(label);
    if (s.camera) camera = &engine.createObject("MavikCamera")->addComponent<ChaseCamera>();
    spawn = engine.createObject("Spawn");
    spawn->setPosition(s.spawn);
    spawn->setEulerAngles(s.spawnAngles);
    clock = text("Clock");
    distance = text("Distance");
    money = text("Money");
    pauseMenu = panel("PausePanel");
    gameOverMenu = panel("GameOver");
    reward = text("GameOver/Reward", gameOverMenu);
    gameOverDistance = text("GameOver/Distance", gameOverMenu);
    newRecord = engine.createObject("NewRecord", gameOverMenu);
    newRecord->setActive(false);

    auto root = std::make_unique<GameObject>("Run");
    root->setLocalEulerAngles(s.controllerAngles);
    auto& m = root->addComponent<mainSceneScript>();
    m.nextTrack = s.nextTrack;
    m.playerResps = {spawn};
    m.visibleParts.resize(3);
    for (const auto& path : s.templates) {
      std::string error;
      RoadPoolSlot slot;
      slot.prefab = {path, loadPrefab(path, error)};
      EXPECT_TRUE(slot.prefab) << error;
      m.randomParts.push_back(slot);
    }
    m.partLength = s.partLength;
    m.pauseMenu = pauseMenu;
    m.gameOverMenu = gameOverMenu;
    m.gameOverRewardText = reward;
    m.gameOverDistanceText = gameOverDistance;
    m.gameOverNewRecord = newRecord;
    m.distanceText = distance;
    m.timeToWinText = clock;
    m.roundMoneyText = money;
    m.isStart = s.isStart;
    run = &m;
    engine.attach(std::move(root));
  }

  ~RunRig() { setLogToStderr(true); }

  void frame() { engine.frame(kFrame); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  GameObject* car() const { return run->currentVhicle.get(); }
  CarControl* rules() const { return car()->getComponent<CarControl>(); }
  // Puts the car at a distance along z from where it was created.
  void carAt(float metres) {
    Vec3 p = car()->position();
    p.z = run->startDistanceZ() + metres;
    car()->setPosition(p);
  }
  void kill() { rules()->hitPoints = -5; }

  Engine engine;
  PhysicsWorld& world;
  ChaseCamera* camera = nullptr;
  GameObject* spawn = nullptr;
  GameObject* pauseMenu = nullptr;
  GameObject* gameOverMenu = nullptr;
  GameObject* newRecord = nullptr;
  ui::Text* clock = nullptr;
  ui::Text* distance = nullptr;
  ui::Text* money = nullptr;
  ui::Text* reward = nullptr;
  ui::Text* gameOverDistance = nullptr;
  mainSceneScript* run = nullptr;

 private:
  ui::Text* text(const std::string& name, GameObject* parent = nullptr) {
    const size_t slash = name.rfind('/');
    GameObject* o = engine.createObject(slash == std::string::npos ? name : name.substr(slash + 1), parent);
    return &o->addComponent<ui::Text>();
  }
  GameObject* panel(const std::string& name) {
    GameObject* o = engine.createObject(name);
    o->setActive(false);
    return o;
  }
};

}  // namespace nm::test
