// One frame of a scene with 1,000 objects and 5,000 components whose steps do nothing: the cost
// of the engine's own bookkeeping, and the heap allocations a steady frame makes (should be 0).
#include <benchmark/benchmark.h>

#include <vector>

#include "alloc_counter.h"
#include "platform/core/engine.h"

namespace {

struct Empty : nm::Component {
  void fixedUpdate() override {}
  void update() override {}
  void lateUpdate() override {}
  void onGUI() override {}
};

void BM_FrameOfEmptySteps(benchmark::State& state) {
  nm::Engine engine;
  for (int i = 0; i < 1000; ++i) {
    nm::GameObject* parent = i % 10 == 0 ? nullptr : engine.find("Group" + std::to_string(i / 10 * 10));
    nm::GameObject* o = engine.createObject(i % 10 == 0 ? "Group" + std::to_string(i) : "Object", parent);
    for (int c = 0; c < 5; ++c) o->addComponent<Empty>();
  }
  for (int i = 0; i < 10; ++i) engine.frame(1.0 / 60);  // starts done, vectors at size
  const uint64_t before = nm::bench::allocationCount();
  for (auto _ : state) engine.frame(1.0 / 60);
  const uint64_t allocs = nm::bench::allocationCount() - before;
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
  state.counters["components"] = 5000;
}
BENCHMARK(BM_FrameOfEmptySteps)->Unit(benchmark::kMicrosecond);

// The same 1,000 live objects beside N parked ones (switched off, as pooled skid marks and
// sleeping cars wait), with a tenth of the live ones blinking off and on every frame, as siren
// lamps do: a frame should cost what is switched on, not what exists.
void BM_FrameBesideParkedObjects(benchmark::State& state) {
  nm::Engine engine;
  std::vector<nm::GameObject*> blinking;
  for (int i = 0; i < 1000; ++i) {
    nm::GameObject* o = engine.createObject("Live");
    for (int c = 0; c < 5; ++c) o->addComponent<Empty>();
    if (i % 10 == 0) blinking.push_back(o);
  }
  for (int64_t i = 0; i < state.range(0); ++i) {
    nm::GameObject* o = engine.createObject("Parked");
    for (int c = 0; c < 5; ++c) o->addComponent<Empty>();
  }
  for (int i = 0; i < 10; ++i) engine.frame(1.0 / 60);  // starts done, vectors at size
  for (size_t i = 0; i < engine.rootCount(); ++i)
    if (engine.rootObject(i)->name() == "Parked") engine.rootObject(i)->setActive(false);
  bool on = true;
  for (int i = 0; i < 10; ++i) engine.frame(1.0 / 60);
  const uint64_t before = nm::bench::allocationCount();
  for (auto _ : state) {
    on = !on;
    for (nm::GameObject* o : blinking) o->setActive(on);
    engine.frame(1.0 / 60);
  }
  const uint64_t allocs = nm::bench::allocationCount() - before;
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
  state.counters["parked"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_FrameBesideParkedObjects)->Arg(0)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
