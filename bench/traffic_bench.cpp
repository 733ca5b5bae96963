// Forty traffic cars from the game's templates drive along four lanes of waypoints on a long
// road, all awake inside one camera volume, one physics step per frame: physics-driven cars (the
// police car and the box truck) and kinematic ones (hatchback and sedan). Reports simulated
// seconds and car-seconds per wall second, the time of one fixed step (the drivers, the world,
// the wheels and the trigger events), and heap allocations per steady frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "alloc_counter.h"
#include "platform/audio/register_audio.h"
#include "platform/core/engine.h"
#include "platform/data/asset.h"
#include "platform/data/content.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/register_physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/shapes.h"
#include "platform/render/register.h"
#include "run/register_run.h"
#include "traffic/register_traffic.h"
#include "traffic/visibility.h"
#include "traffic/way_point_script.h"
#include "vehicle/register_vehicle.h"

namespace {
using namespace nm;

constexpr int kCars = 40;
constexpr int kLanes = 4;
constexpr float kLane = 3.5f, kSpacing = 63, kRoad = 3000;

std::unique_ptr<JsonContent> openContent() {
  static bool registered = false;
  if (!registered) {
    registerPhysicsTypes();
    registerRenderTypes();
    registerAudioTypes();
    registerRunTypes();
    registerTrafficTypes();
    registerVehicleTypes();  // the cars' crash sounds and the police light bar
    registerPrefabLoader();
    registered = true;
  }
  std::string error;
  auto content = JsonContent::open(NEARMISS_CONTENT_DIR, error);
  Resources::setContentDir(NEARMISS_CONTENT_DIR);
  Resources::addContentDir(NEARMISS_GENERATED_CONTENT);
  return content;
}

// The layer pairs that never meet, as the game sets them from project.json.
void ignoreLayerPairs(PhysicsWorld& world, const JsonContent& content) {
  const Json& pairs = content.settings("physics")["ignoreCollisions"];
  for (const Json& p : pairs)
    world.setLayerCollision(layerFromName(p[0].get<std::string>()), layerFromName(p[1].get<std::string>()), false);
}

struct Road {
  std::unique_ptr<JsonContent> content = openContent();
  Engine engine;
  PhysicsWorld& world = PhysicsWorld::of(engine);

  // `physics`: police cars and box trucks, otherwise hatchbacks and sedans; two lanes each.
  explicit Road(bool physics) {
    ignoreLayerPairs(world, *content);
    GameObject* ground = engine.createObject("Road");
    ground->setLayer(layerFromName("Road"));
    ground->setPosition({0, -0.5f, kRoad / 2 - 100});
    ground->addComponent<BoxCollider>().size = {40, 1, kRoad + 200};
    // Waypoint chains along the lanes, toward +z, with their "checkpoint" volumes.
    const int n = static_cast<int>(kRoad / kSpacing);
    std::vector<std::vector<wayPointScript*>> lanes(kLanes);
    for (int k = 0; k < kLanes; ++k)
      for (int j = 0; j < n; ++j) {
        GameObject* w = engine.createObject("W");
        w->setTag("checkpoint");
        w->setLayer(layerFromName("Waypoint"));
        w->setPosition({laneX(k), 0.6f, kSpacing * (j + 0.5f)});
        auto& box = w->addComponent<BoxCollider>();
        box.isTrigger = true;
        box.size = {3.15f, 3, 2};
        box.center = {0, 0.9f, 0};
        auto& wp = w->addComponent<wayPointScript>();
        wp.isRespawn = false;
        wp.speed = 60;
        lanes[k].push_back(&wp);
      }
    for (auto& lane : lanes)
      for (size_t j = 0; j + 1 < lane.size(); ++j) lane[j]->nextTargets = {&lane[j + 1]->gameObject()};
    // One camera volume over the whole stretch the cars drive: every car awake.
    GameObject* cam = engine.createObject("CameraVolume");
    cam->setTag("MainCamera");
    cam->setLayer(layerFromName("CameraVolume"));
    cam->setPosition({0, 0, kRoad / 2});
    auto& cb = cam->addComponent<BoxCollider>();
    cb.isTrigger = true;
    cb.size = {60, 40, kRoad + 400};
    cam->addComponent<cameraTriggerScript>();

    const char* kinds[2][2] = {{"Traffic/hatchback", "Traffic/sedan"}, {"Traffic/policeCar", "Traffic/boxTruck"}};
    for (int i = 0; i < kCars; ++i) {
      const int k = i % kLanes;
      std::string error;
      auto prefab = Resources::load<Prefab>(kinds[physics][k / 2], error);
      if (!prefab) {
        std::fprintf(stderr, "%s\n", error.c_str());
        continue;
      }
      // On a waypoint, as the game spawns them: inside its volume, so the car drives on from it.
      GameObject* car = engine.instantiate(*prefab, {laneX(k), 0.6f, kSpacing * (i / kLanes + 0.5f)}, Quat(1, 0, 0, 0));
      cars.push_back(car);
    }
    engine.frame(Clock::kFixedStep);
  }
  static float laneX(int k) { return -kLane * kLanes / 2 + kLane * (k + 0.5f); }

  int awakeCars() const {
    int n = 0;
    for (GameObject* c : cars)
      if (auto* rb = c->getComponent<Rigidbody>(); rb && c->activeSelf() && !rb->isKinematic) ++n;
    return n;
  }
  std::vector<GameObject*> cars;
};

void runTraffic(benchmark::State& state, bool physics) {
  Road road(physics);
  for (int i = 0; i < 200; ++i) road.engine.frame(Clock::kFixedStep);  // settled and driving
  const uint64_t a0 = bench::allocationCount();
  double wall = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    road.engine.frame(Clock::kFixedStep);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++frames;
  }
  const uint64_t allocs = bench::allocationCount() - a0;
  const double simulated = frames * Clock::kFixedStep;
  state.counters["awakeCars"] = road.awakeCars();
  state.counters["simSecondsPerWallSecond"] = simulated / wall;
  state.counters["carSecondsPerWallSecond"] = simulated * road.cars.size() / wall;
  state.counters["stepMs"] = wall / frames * 1000;
  state.counters["allocsPerFrame"] = static_cast<double>(allocs) / frames;
  state.counters["overlaps"] = road.world.stats().overlaps;
}

void BM_PhysicsTraffic40(benchmark::State& state) { runTraffic(state, true); }
void BM_KinematicTraffic40(benchmark::State& state) { runTraffic(state, false); }
BENCHMARK(BM_PhysicsTraffic40)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KinematicTraffic40)->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
