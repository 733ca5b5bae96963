// The cost of one physics step with N awake cars on wheel colliders on a road.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "physics_scene.h"

namespace {

using namespace nm;
using namespace nm::test;

void BM_PhysicsStepCars(benchmark::State& state) {
  const int cars = static_cast<int>(state.range(0));
  PhysicsScene s;
  s.staticBox("Road", {0, -0.5f, 2000}, {60, 1, 5000});
  // Barriers along the road, as on a track.
  s.staticBox("BarrierL", {-30, 0.5f, 2000}, {0.5f, 1, 5000});
  s.staticBox("BarrierR", {30, 0.5f, 2000}, {0.5f, 1, 5000});
  std::vector<CarRig> rigs;
  for (int i = 0; i < cars; ++i) {
    const float x = -22.5f + 5.0f * static_cast<float>(i % 10);
    const float z = 12.0f * static_cast<float>(i / 10);
    CarRig rig = CarRig::make(s, {x, 0.2f, z}, Quat(1, 0, 0, 0), {1, 1, 2, 0.8f, 1});
    rig.body->drag = 0.1f;  // keeps them at a steady cruise
    rig.drive(500);
    rigs.push_back(rig);
  }
  s.simulate(3);  // settled and rolling
  int awake = 0;
  for (auto& r : rigs) awake += r.body->isSleeping() ? 0 : 1;
  int steps = 0;
  const uint64_t a0 = bench::mainThreadAllocationCount();
  for (auto _ : state) {
    s.world.physicsStep(0.02f);
    if (++steps % 1000 == 0) {
      state.PauseTiming();
      // Everyone back toward the start of the road by the same distance, keeping speed.
      const float back = std::floor(rigs.front().body->gameObject().position().z / 100.0f) * 100.0f;
      for (auto& r : rigs) {
        const Vec3 p = r.body->gameObject().position();
        r.body->gameObject().setPosition({p.x, p.y, p.z - back});
      }
      state.ResumeTiming();
    }
  }
  state.counters["allocsPerStep"] =
      static_cast<double>(bench::mainThreadAllocationCount() - a0) / static_cast<double>(state.iterations());
  state.counters["awake"] = awake;
  float speed = 0;
  for (auto& r : rigs) speed += glm::length(r.body->velocity());
  state.counters["meanKPH"] = speed / static_cast<float>(cars) * 3.6f;
}
BENCHMARK(BM_PhysicsStepCars)->Arg(10)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
