// Forty traffic cars from the game's templates drive along four lanes of waypoints on a long
// road, all awake inside one camera volume, one physics step per frame: physics-driven cars (the
// police car and the box truck) and kinematic ones (hatchback and sedan). Reports simulated
// seconds and car-seconds per wall second, the time of one fixed step (the drivers, the world,
// the wheels and the trigger events), and heap allocations per steady frame.
//
// BM_TrackOnePhysicsTraffic40 is the same load on the game's real track "1", run headless through
// the runner with the player on the autopilot: the segment pool, the road's triggers and
// waypoints, the segments' own traffic and the run's scripts are all in, and forty police cars
// and box trucks on their drivers keep to the waypoints around the player (one that falls behind,
// runs too far ahead or stays asleep comes back on a waypoint ahead of it). The camera's traffic
// volume is stretched over the road the cars are kept on, and the player's hit points are topped
// up so that the run goes on. One fixed step per frame. awakeCars counts every awake
// physics-driven car (the player, the forty and the segments' own), and the car-seconds are
// theirs.
//
// Each run's label is a hash of the cars' poses at its end: a change that must leave the
// simulation as it was leaves it as it was. With NM_BENCH_SILENT=1 in the environment the track
// run is measured without most of the sound library's work: the master volume is 0 (every engine
// loop is held quiet) and what plays at the start (the music) is held.
// NM_BENCH_SEED=N runs the track with another seed: forty cars kept around the player make a
// run in which a change of rounding grows into another run (a jam, the player held up), so a
// change that alters the bits is compared over several seeds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "alloc_counter.h"
#include "platform/app/runner.h"
#include "platform/audio/audio_system.h"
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
#include "traffic/car_bot_script.h"
#include "traffic/register_traffic.h"
#include "traffic/visibility.h"
#include "traffic/way_point_script.h"
#include "vehicle/car_control.h"
#include "vehicle/register_vehicle.h"

namespace {
using namespace nm;

constexpr int kCars = 40;
constexpr int kLanes = 4;
constexpr float kLane = 3.5f, kSpacing = 63, kRoad = 3000;

// FNV-1a over the bits of the objects' world poses.
std::string poseHash(const std::vector<GameObject*>& objects) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    for (int i = 0; i < 4; ++i) h = (h ^ ((u >> (8 * i)) & 0xffu)) * 1099511628211ull;
  };
  for (const GameObject* o : objects) {
    const Vec3 p = o->position();
    const Quat q = o->rotation();
    for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(f);
  }
  char text[32];
  std::snprintf(text, sizeof text, "poses %016llx", static_cast<unsigned long long>(h));
  return text;
}

uint64_t trackSeed() {
  const char* s = std::getenv("NM_BENCH_SEED");
  return s && *s ? std::strtoull(s, nullptr, 10) : 20240611;
}

bool silent() {
  const char* s = std::getenv("NM_BENCH_SILENT");
  return s && std::string(s) == "1";
}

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
  state.SetLabel(poseHash(road.cars));
}

void BM_PhysicsTraffic40(benchmark::State& state) { runTraffic(state, true); }
void BM_KinematicTraffic40(benchmark::State& state) { runTraffic(state, false); }
BENCHMARK(BM_PhysicsTraffic40)->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KinematicTraffic40)->Iterations(3000)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- track "1"

struct TrackProbe {
  int steadyFrom = 0, steadyTo = 0, frame = 0;
  std::vector<double> frameMs;  // reserved before the run
  std::chrono::steady_clock::time_point last, steadyStart, steadyEnd;
  double simStart = 0, simEnd = 0;
  uint64_t allocAt0 = 0, allocAt1 = 0;
  int64_t awakeSum = 0, awakeSamples = 0;  // awake cars, the player included
  int64_t keptAwakeSum = 0;                 // ... of the forty
  int replaced = 0;
  std::string poses;  // the hash of the player's and the forty's poses at the end
};

// Keeps the forty cars on the waypoints around the player and takes the figures at frame starts.
class TrackTrafficKeeper : public Component {
 public:
  // How far ahead of the player the cars are kept: the camera's traffic volume is stretched to
  // cover this (the shipped one wakes about 100 m of road, too short for forty cars to drive in
  // rather than queue).
  static constexpr float kAhead = 380;
  TrackProbe* probe = nullptr;
  std::vector<GameObject*> cars;

  void update() override {
    TrackProbe& p = *probe;
    const auto now = std::chrono::steady_clock::now();
    if (p.frame > p.steadyFrom && p.frame <= p.steadyTo)
      p.frameMs.push_back(std::chrono::duration<double, std::milli>(now - p.last).count());
    p.last = now;
    if (p.frame == p.steadyFrom) {
      p.steadyStart = now;
      p.simStart = engine().clock().time();
      p.allocAt0 = bench::mainThreadAllocationCount();
    }
    if (p.frame == p.steadyTo) {
      p.steadyEnd = now;
      p.simEnd = engine().clock().time();
      p.allocAt1 = bench::mainThreadAllocationCount();
      std::vector<GameObject*> all = cars;
      if (player_) all.push_back(player_);
      p.poses = poseHash(all);
    }
    if (silent()) quiet();
    // Sampled: the count walks every car and the segments' waypoints.
    if (p.frame > p.steadyFrom && p.frame <= p.steadyTo && player_ && parts_.size() == cars.size() && p.frame % 10 == 0) {
      int kept = 0;
      for (size_t i = 0; i < cars.size(); ++i) kept += isAwake(i) ? 1 : 0;
      int awake = kept + (isAwake(player_, playerBody_) ? 1 : 0);
      p.keptAwakeSum += kept;
      for (wayPointScript* w : waypoints_)
        if (GameObject* c = w->waypointVhicle.get(); c && c->getComponent<carBotScript>()) awake += isAwake(c) ? 1 : 0;
      p.awakeSum += awake;
      ++p.awakeSamples;
    }
    ++p.frame;
  }

  void fixedUpdate() override {
    if (!player_) findPlayer();
    if (!player_ || waypoints_.empty()) return;
    // The player's run goes on however hard the traffic hits it.
    if (playerRules_) playerRules_->hitPoints = std::max(playerRules_->hitPoints, 1000.0f);
    if (parts_.size() != cars.size()) {
      // The cars keep their components for the whole run: looked up once, so that the bench
      // measures the game's step rather than its own searches.
      parts_.clear();
      for (GameObject* c : cars) parts_.push_back({c->getComponent<Rigidbody>(), c->getComponent<carBotScript>()});
    }
    const Vec3 me = player_->position();
    asleepSteps_.resize(cars.size());
    occupied_.clear();
    for (size_t i = 0; i < cars.size(); ++i) {
      GameObject* c = cars[i];
      // A car asleep for a second (left behind the camera's volume, or meeting another car's
      // volume when the camera's reached it) is put back elsewhere.
      asleepSteps_[i] = isAwake(i) ? 0 : asleepSteps_[i] + 1;
      const Vec3 at = c->position();
      if (at.z > me.z - 25 && at.z < me.z + kAhead + 20 && at.y > me.y - 10 && asleepSteps_[i] < 50) continue;
      if (occupied_.empty()) {
        for (GameObject* o : cars) occupied_.push_back(o->position());
        for (wayPointScript* o : waypoints_)
          if (GameObject* other = o->waypointVhicle.get()) occupied_.push_back(other->position());
      }
      if (place(*c, parts_[i], me)) asleepSteps_[i] = 0;
    }
  }

  // In a lane of a visible segment 60..kAhead m ahead, short of one of its waypoints and heading
  // for it, clear of the other cars; left where it is (and tried again next step) when no place
  // is free.
  struct CarParts {
    Rigidbody* body;
    carBotScript* bot;
  };
  bool place(GameObject& c, const CarParts& parts, Vec3 me) {
    constexpr float kBack[] = {6, 22, 38};
    for (int k = 0; k < 24; ++k) {
      const size_t n = next_++;
      GameObject& w = waypoints_[(n / 3) % waypoints_.size()]->gameObject();
      const Vec3 at = w.position() - w.forward() * kBack[n % 3];
      if (at.z < me.z + 60 || at.z > me.z + kAhead || std::abs(at.y - me.y) > 10) continue;
      // Farther than 12 m from every car (squared: the same answer, sqrt being exact to the
      // nearest float and 12 and 144 exact), given up at the first one nearer.
      bool clear = true;
      for (const Vec3& o : occupied_) {
        const Vec3 d = o - at;
        if (!(glm::dot(d, d) > 144.0f)) {
          clear = false;
          break;
        }
      }
      if (!clear) continue;
      occupied_.push_back(at);
      c.setPositionAndRotation(at, w.rotation());
      Rigidbody* rb = parts.body;
      // A car put to sleep behind the camera and put back inside its volume meets no edge of it:
      // it wakes as the volume's entering would wake it (clear of every other car, as here).
      c.setActive(true);
      rb->isKinematic = false;
      rb->setVelocity(w.forward() * 15.0f);
      rb->setAngularVelocity(Vec3(0));
      parts.bot->currentWaypointObject = &w;
      ++probe->replaced;
      return true;
    }
    return false;
  }
  // No sound library work: every loop held quiet, and what plays now held as the app's
  // suspension holds it (for the game it plays on).
  void quiet() {
    if (quieted_) return;
    quieted_ = true;
    if (AudioSystem* audio = AudioSystem::current()) {
      audio->setMasterVolume(0);
      audio->onSuspend(true);
    }
  }
  static bool isAwake(GameObject* c) { return isAwake(c, c->getComponent<Rigidbody>()); }
  static bool isAwake(GameObject* c, Rigidbody* rb) {
    return rb && c->activeInHierarchy() && !rb->isKinematic && !rb->isSleeping();
  }
  // One of the forty.
  bool isAwake(size_t i) const { return isAwake(cars[i], parts_[i].body); }
  void findPlayer() {
    for (size_t i = 0; i < engine().rootCount() && !player_; ++i) {
      GameObject* o = engine().rootObject(i);
      if (o->compareTag("Car") && o->getComponent<Rigidbody>() && !o->getComponent<carBotScript>()) player_ = o;
    }
    // The segments' waypoints, once: the pool moves its segments but never makes or destroys one.
    for (size_t i = 0; i < engine().rootCount(); ++i) {
      std::vector<wayPointScript*> found;
      engine().rootObject(i)->getComponentsInChildren(found, true);
      for (wayPointScript* w : found)
        if (w->isRespawn) waypoints_.push_back(w);
    }
    if (waypoints_.empty()) player_ = nullptr;  // the road is not laid out yet
    playerRules_ = player_ ? player_->getComponent<CarControl>() : nullptr;
    playerBody_ = player_ ? player_->getComponent<Rigidbody>() : nullptr;
  }
  GameObject* player_ = nullptr;
  CarControl* playerRules_ = nullptr;
  Rigidbody* playerBody_ = nullptr;
  std::vector<CarParts> parts_;  // the forty's, by index in cars
  std::vector<wayPointScript*> waypoints_;
  std::vector<int> asleepSteps_;
  std::vector<Vec3> occupied_;  // cars' places this step, kept for its capacity
  bool quieted_ = false;
  size_t next_ = 0;
};

TrackProbe runTrackOne(int frames, uint64_t seed) {
  TrackProbe probe;
  probe.steadyFrom = frames / 3;
  probe.steadyTo = frames - 1;
  probe.frameMs.reserve(static_cast<size_t>(frames));
  RunOptions o;
  o.scene = "1";
  o.headless = true;
  o.frames = frames;
  o.dt = Clock::kFixedStep;  // one fixed step per frame
  o.autopilot = true;
  o.seed = seed;
  o.content = NEARMISS_CONTENT_DIR;
  // One save file per process: two benches running at once must not share (or delete) one.
  o.store = "/tmp/nearmiss_traffic_bench." + std::to_string(getpid()) + ".db";
  std::remove(o.store.c_str());
  o.onSceneLoaded = [&probe](Engine& engine) {
    auto& keeper = engine.createObject("TrafficKeeper")->addComponent<TrackTrafficKeeper>();
    keeper.probe = &probe;
    if (GameObject* view = engine.findPath("MavikCamera/TrafficView"))
      if (auto* box = view->getComponent<BoxCollider>()) {
        box->size = {64, 400, TrackTrafficKeeper::kAhead + 120};
        box->center = {0, 0, (TrackTrafficKeeper::kAhead + 120) / 2 - 20};
      }
    const char* kinds[] = {"Traffic/policeCar", "Traffic/boxTruck"};
    for (int i = 0; i < kCars; ++i) {
      std::string error;
      auto prefab = Resources::load<Prefab>(kinds[i % 2], error);
      if (!prefab) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return;
      }
      // Out of the way until the keeper puts them on the road's waypoints.
      GameObject* car = engine.instantiate(*prefab, {0, -100.0f - 10.0f * i, 0}, Quat(1, 0, 0, 0));
      keeper.cars.push_back(car);
    }
  };
  if (runGame(o) != 0) probe.frame = -1;
  std::remove(o.store.c_str());
  return probe;
}

// Five runs of the track with five seeds, and their sums: a run of forty cars is chaotic, so a
// change that only rounds differently sends one seed's run into a jam (few cars awake) and
// another's out of one; a single seed measures which run it got as much as the code.
// NM_BENCH_SEED=N runs that seed alone.
void BM_TrackOnePhysicsTraffic40(benchmark::State& state) {
  std::vector<uint64_t> seeds = {20240611, 1, 2, 3, 4};
  if (std::getenv("NM_BENCH_SEED")) seeds = {trackSeed()};
  double wall = 0, simulated = 0, carSeconds = 0, awakeSum = 0, keptSum = 0, replaced = 0, simTotal = 0;
  int64_t frames = 0, allocs = 0, samples = 0;
  std::vector<double> frameMs;
  std::string poses;
  for (auto _ : state)
    for (uint64_t seed : seeds) {
      TrackProbe p = runTrackOne(4500, seed);
      if (p.frame < 0) return state.SkipWithError("the run failed");
      const double w = std::chrono::duration<double>(p.steadyEnd - p.steadyStart).count();
      const double sim = p.simEnd - p.simStart;
      const double awake = p.awakeSamples ? static_cast<double>(p.awakeSum) / static_cast<double>(p.awakeSamples) : 0;
      wall += w;
      simulated += sim;
      carSeconds += sim * awake;
      awakeSum += static_cast<double>(p.awakeSum);
      keptSum += static_cast<double>(p.keptAwakeSum);
      samples += p.awakeSamples;
      frames += p.steadyTo - p.steadyFrom;
      allocs += static_cast<int64_t>(p.allocAt1 - p.allocAt0);
      replaced += p.replaced;
      simTotal += p.simEnd;
      frameMs.insert(frameMs.end(), p.frameMs.begin(), p.frameMs.end());
      char awakeText[32];
      std::snprintf(awakeText, sizeof awakeText, " (%.1f awake)", awake);
      if (!poses.empty()) poses += ", ";
      poses += std::to_string(seed);
      poses += p.poses.substr(5);  // " <hash>"
      poses += awakeText;
    }
  std::sort(frameMs.begin(), frameMs.end());
  state.counters["awakeCars"] = samples ? awakeSum / static_cast<double>(samples) : 0;
  state.counters["awakeOfForty"] = samples ? keptSum / static_cast<double>(samples) : 0;
  state.counters["carSecondsPerWallSecond"] = carSeconds / wall;
  state.counters["simSecondsPerWallSecond"] = simulated / wall;
  state.counters["stepMs"] = wall / (simulated / Clock::kFixedStep) * 1000;
  state.counters["frameP50Ms"] = frameMs.empty() ? 0 : frameMs[frameMs.size() / 2];
  state.counters["frameP99Ms"] = frameMs.empty() ? 0 : frameMs[frameMs.size() * 99 / 100];
  state.counters["allocsPerFrame"] = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0;
  state.counters["replacedPerSecond"] = replaced / (simTotal > 0 ? simTotal : 1);
  state.SetLabel("poses by seed: " + poses + (silent() ? "; silent" : ""));
}
BENCHMARK(BM_TrackOnePhysicsTraffic40)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
