// Track "1" run headless with the autopilot, as `nearmiss --headless --scene 1 --autopilot`
// does: frames per second of a 10,000-frame run, and heap allocations per frame once the run has
// settled (the difference between a long and a short run of the same seed, per extra frame;
// the short run is long enough for every segment instance to have been recycled once).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "alloc_counter.h"
#include "platform/app/runner.h"

namespace {

using namespace nm;

RunOptions trackOne(int frames) {
  RunOptions o;
  o.scene = "1";
  o.headless = true;
  o.frames = frames;
  o.autopilot = true;
  o.seed = 20240611;
  o.content = NEARMISS_CONTENT_DIR;
  o.store = "/tmp/nearmiss_run_bench.db";
  std::remove(o.store.c_str());
  return o;
}

void BM_TrackOneAutopilot(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const int code = runGame(trackOne(frames));
    if (code != 0) state.SkipWithError("the run failed");
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames) * static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TrackOneAutopilot)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TrackOneAllocationsPerFrame(benchmark::State& state) {
  const int shortRun = 5000, longRun = static_cast<int>(state.range(0));
  double perFrame = 0;
  for (auto _ : state) {
    const uint64_t a0 = bench::allocationCount();
    runGame(trackOne(shortRun));
    const uint64_t a1 = bench::allocationCount();
    runGame(trackOne(longRun));
    const uint64_t a2 = bench::allocationCount();
    perFrame = (static_cast<double>(a2 - a1) - static_cast<double>(a1 - a0)) / (longRun - shortRun);
  }
  state.counters["allocsPerFrame"] = perFrame;
}
BENCHMARK(BM_TrackOneAllocationsPerFrame)->Arg(13000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
