// Track "1" run headless with the autopilot, as `nearmiss --headless --scene 1 --autopilot`
// does, with N more cars of the game's own templates driving the lanes around the player, each
// on its own autopilot (wheel rays, engine, gearbox and the look-ahead rays of a car in traffic).
// The road's triggers, the segment pool, the run's scripts and car-to-car contact are all in.
//
// Figures of the steady part of the run (after the first segments have been recycled):
//   carSecondsPerWallSecond  simulated seconds times cars, per second of wall time
//   fps, frameP50/P90/P99Ms  wall time between frames
//   allocsPerFrame           heap allocations of the main thread per frame, at the malloc level
//   allocsPerFrameAll        ... of every thread (the ad network, the GL driver's threads)
//   peakRssMiB               the process's peak resident set at the end of the run
// NEARMISS_BENCH_CONTENT=folder runs it on other content than the shipped folder.
// The rendered variant draws every frame offscreen at 1280 x 720 at the default quality, and
// also reports the mean draw calls a frame by pass (shadowDraws, viewDraws, overlayDraws) and
// the triangles they draw (in all and by the same passes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "alloc_counter.h"
#include "platform/app/runner.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/data/asset.h"
#include "platform/data/content.h"
#include "platform/drive/autopilot.h"
#include "platform/drive/car_controller.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/render_system.h"

namespace {

using namespace nm;
using Clock = std::chrono::steady_clock;

constexpr float kLanes[] = {-5.25f, -1.75f, 1.75f, 5.25f};

// What one run measured; filled by the probe without allocating once the run is going.
struct Probe {
  int steadyFrom = 0, steadyTo = 0;
  int frame = 0;
  std::vector<double> frameMs;  // reserved before the run
  Clock::time_point last, steadyStart, steadyEnd;
  uint64_t mainAt0 = 0, mainAt1 = 0, allAt0 = 0, allAt1 = 0;
  int awakeCars = 0;
  // Sums over the steady frames.
  double shadowDraws = 0, viewDraws = 0, overlayDraws = 0, triangles = 0;
  double shadowTriangles = 0, viewTriangles = 0, overlayTriangles = 0;
};

// Keeps the extra cars around the player: one that falls far behind comes back ahead of it in
// its lane at its speed, as traffic spawning ahead would.
class TrafficKeeper : public Component {
 public:
  Probe* probe = nullptr;
  std::vector<GameObject*> cars;

  void update() override {
    Probe& p = *probe;
    const Clock::time_point now = Clock::now();
    if (p.frame > p.steadyFrom && p.frame <= p.steadyTo)
      p.frameMs.push_back(std::chrono::duration<double, std::milli>(now - p.last).count());
    p.last = now;
    if (const RenderSystem* rs = RenderSystem::current(); rs && p.frame > p.steadyFrom && p.frame <= p.steadyTo) {
      const RenderStats& s = rs->lastFrameStats();
      p.shadowDraws += s.shadowDraws;
      p.viewDraws += s.viewDraws;
      p.overlayDraws += s.overlayDraws;
      p.triangles += static_cast<double>(s.triangles);
      p.shadowTriangles += static_cast<double>(s.shadowTriangles);
      p.viewTriangles += static_cast<double>(s.viewTriangles);
      p.overlayTriangles += static_cast<double>(s.overlayTriangles);
    }
    if (p.frame == p.steadyFrom) {
      p.steadyStart = now;
      p.mainAt0 = bench::mainThreadAllocationCount();
      p.allAt0 = bench::allocationCount();
    }
    if (p.frame == p.steadyTo) {
      p.steadyEnd = now;
      p.mainAt1 = bench::mainThreadAllocationCount();
      p.allAt1 = bench::allocationCount();
      p.awakeCars = 0;
      for (GameObject* c : cars) p.awakeCars += c->getComponent<Rigidbody>()->isSleeping() ? 0 : 1;
    }
    ++p.frame;
    if (!player_) findPlayer();
    if (!player_) return;
    const float pz = player_->position().z;
    for (GameObject* c : cars) {
      const Vec3 at = c->position();
      if (at.z > pz - 80 && at.z < pz + 400 && at.y > -5) continue;
      c->setPositionAndRotation({at.x, 0.6f, pz + 250 + std::fmod(at.z * 7.0f, 60.0f)}, Quat(1, 0, 0, 0));
      auto* rb = c->getComponent<Rigidbody>();
      rb->setVelocity({0, 0, std::max(15.0f, glm::length(rb->velocity()))});
      rb->setAngularVelocity(Vec3(0));
    }
  }

 private:
  void findPlayer() {
    for (size_t i = 0; i < engine().rootCount() && !player_; ++i) {
      GameObject* o = engine().rootObject(i);
      if (o->compareTag("Car") && o->getComponent<CarController>()) player_ = o;
    }
  }
  GameObject* player_ = nullptr;
};

Probe runTrack(int frames, int cars, bool rendered) {
  Probe probe;
  probe.steadyFrom = frames / 3;
  probe.steadyTo = frames - 1;
  probe.frameMs.reserve(static_cast<size_t>(frames));
  RunOptions o;
  o.scene = "1";
  o.headless = true;
  o.frames = frames;
  o.autopilot = true;
  o.seed = 20240611;
  o.content = NEARMISS_CONTENT_DIR;
  // Another content folder (a variant of the shipped one) for comparing runs of one build.
  if (const char* content = std::getenv("NEARMISS_BENCH_CONTENT")) o.content = content;
  // One save file per process: two benches running at once must not share (or delete) one.
  o.store = "/tmp/nearmiss_run_bench." + std::to_string(getpid()) + ".db";
  if (rendered) o.screenshot = "/tmp/nearmiss_run_bench.png";
  std::remove(o.store.c_str());
  o.onSceneLoaded = [&probe, cars](Engine& engine) {
    GameObject* keeperObject = engine.createObject("TrafficKeeper");
    auto& keeper = keeperObject->addComponent<TrafficKeeper>();
    keeper.probe = &probe;
    const char* templates[] = {"Cars/car1Prefab", "Cars/car2Prefab", "Cars/car3Prefab"};
    for (int i = 0; i < cars; ++i) {
      std::string error;
      auto prefab = Resources::load<Prefab>(templates[i % 3], error);
      if (!prefab) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return;
      }
      const float x = kLanes[i % 4];
      const float z = 30.0f + 22.0f * static_cast<float>(i / 4) + 5.0f * static_cast<float>(i % 4);
      GameObject* car = engine.instantiate(*prefab, {x, 0.6f, z}, Quat(1, 0, 0, 0));
      car->setTag("Traffic");
      car->setName("Traffic" + std::to_string(i));
      auto& pilot = car->addComponent<Autopilot>();
      pilot.targetSpeedKPH = 90.0f + 5.0f * static_cast<float>(i % 7);
      keeper.cars.push_back(car);
    }
  };
  if (runGame(o) != 0) probe.frame = -1;
  std::remove(o.store.c_str());
  return probe;
}

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5))];
}

double peakRssMiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

void report(benchmark::State& state, const Probe& p, int cars) {
  const int frames = p.steadyTo - p.steadyFrom;
  const double wall = std::chrono::duration<double>(p.steadyEnd - p.steadyStart).count();
  const double simSeconds = frames / 60.0;
  state.counters["cars"] = cars + 1;
  state.counters["awakeCars"] = p.awakeCars + 1;
  state.counters["carSecondsPerWallSecond"] = (cars + 1) * simSeconds / wall;
  state.counters["fps"] = frames / wall;
  state.counters["frameP50Ms"] = percentile(p.frameMs, 0.5);
  state.counters["frameP90Ms"] = percentile(p.frameMs, 0.9);
  state.counters["frameP99Ms"] = percentile(p.frameMs, 0.99);
  state.counters["allocsPerFrame"] = static_cast<double>(p.mainAt1 - p.mainAt0) / frames;
  state.counters["allocsPerFrameAll"] = static_cast<double>(p.allAt1 - p.allAt0) / frames;
  state.counters["peakRssMiB"] = peakRssMiB();
  if (p.viewDraws > 0) {
    state.counters["shadowDraws"] = p.shadowDraws / frames;
    state.counters["viewDraws"] = p.viewDraws / frames;
    state.counters["overlayDraws"] = p.overlayDraws / frames;
    state.counters["triangles"] = p.triangles / frames;
    state.counters["shadowTriangles"] = p.shadowTriangles / frames;
    state.counters["viewTriangles"] = p.viewTriangles / frames;
    state.counters["overlayTriangles"] = p.overlayTriangles / frames;
  }
}

void BM_TrackOneTraffic(benchmark::State& state) {
  const int cars = static_cast<int>(state.range(0));
  Probe p;
  for (auto _ : state) p = runTrack(6000, cars, false);
  if (p.frame < 0) return state.SkipWithError("the run failed");
  report(state, p, cars);
}
BENCHMARK(BM_TrackOneTraffic)->Arg(0)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TrackOneTrafficRendered(benchmark::State& state) {
  const int cars = static_cast<int>(state.range(0));
  Probe p;
  for (auto _ : state) p = runTrack(600, cars, true);
  if (p.frame < 0) return state.SkipWithError("the run failed");
  report(state, p, cars);
}
BENCHMARK(BM_TrackOneTrafficRendered)->Arg(0)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
