// Start-up to the interactive main menu, as a player starts the app: the content opened, the
// window and renderer made (under X, e.g. xvfb-run; without a display the offscreen renderer),
// the boot scene shown, the menu scene loaded behind its progress bar, and frames run in real
// time until the main menu's career button can be clicked. A fresh save file each time.
// firstFrame_ms is the time to the first picture (the boot scene's first frame presented);
// coldFirstFrame_ms and coldMenu_ms are the process's first start-up alone (a player's);
// NM_TRACE=1 prints when each stage is done and every frame's length.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/app/platform.h"
#include "platform/app/runner.h"
#include "platform/core/engine.h"
#include "platform/data/content.h"
#include "platform/store/save_store.h"
#include "platform/ui/button.h"

namespace {

using namespace nm;
using Clock = std::chrono::steady_clock;

bool menuReady(const Engine& e) {
  if (e.activeSceneName() != "garage") return false;
  GameObject* start = e.findPath("Canvas/MainMenu/Start");
  auto* b = start ? start->getComponent<ui::Button>() : nullptr;
  return b && b->clickable() && b->started();
}

void BM_StartUpToMainMenu(benchmark::State& state) {
  const bool windowed = std::getenv("DISPLAY") != nullptr;
  int frames = 0;
  double firstFrameSum = 0;  // to the first picture shown: the boot scene's first frame presented
  // The process's first start-up, as a player has it: the driver and the font are new to it.
  double coldFirstFrame = -1, coldMenu = -1;
  for (auto _ : state) {
    const std::string storePath = "/tmp/nearmiss_menu_bench.db";
    std::remove(storePath.c_str());
    const auto t0 = Clock::now();
    const bool trace = std::getenv("NM_TRACE") != nullptr;
    auto mark = [&](const char* what) {
      if (trace) std::fprintf(stderr, "%s at %.3f s\n", what, std::chrono::duration<double>(Clock::now() - t0).count());
    };
    std::string error;
    auto content = JsonContent::open(NEARMISS_CONTENT_DIR, error);
    if (!content) {
      state.SkipWithError(error.c_str());
      return;
    }
    Resources::addContentDir(NEARMISS_GENERATED_CONTENT);
    registerAllTypes();
    mark("content open");
    Store store(storePath);
    setSaveStore(&store);
    {
      RunOptions o;
      o.headless = !windowed;
      o.content = NEARMISS_CONTENT_DIR;
      Platform platform;
      Engine engine;
      engine.setContent(content.get());
      engine.setQualityLevel(openingQualityLevel(*content, store, true));  // the boot scene first, as a player starts
      if (std::string e = buildPlatform(engine, o, platform); !e.empty()) {
        state.SkipWithError(e.c_str());
        setSaveStore(nullptr);
        return;
      }
      mark("platform built");
      engine.loadSceneNow(content->buildList().front());
      mark("boot loaded");
      auto last = Clock::now();
      frames = 0;
      bool sawGarage = false;
      while (!menuReady(engine) && Clock::now() - t0 < std::chrono::seconds(10)) {
        if (!sawGarage && engine.activeSceneName() == "garage") {
          sawGarage = true;
          mark("garage active");
        }
        if (platform.pollEvents) platform.pollEvents();
        const auto now = Clock::now();
        engine.frame(std::chrono::duration<double>(now - last).count());
        last = now;
        if (platform.present) platform.present();
        if (frames == 0) {
          const double t = std::chrono::duration<double>(Clock::now() - t0).count();
          firstFrameSum += t;
          if (coldFirstFrame < 0) coldFirstFrame = t;
        }
        if (trace)
          std::fprintf(stderr, "frame %d %s %.1f ms\n", frames, engine.activeSceneName().c_str(),
                       std::chrono::duration<double>(Clock::now() - now).count() * 1000);
        ++frames;
      }
      const double total = std::chrono::duration<double>(Clock::now() - t0).count();
      state.SetIterationTime(total);
      if (coldMenu < 0) coldMenu = total;
      if (!menuReady(engine)) state.SkipWithError("the main menu never became interactive");
      for (auto it = platform.shutdown.rbegin(); it != platform.shutdown.rend(); ++it) (*it)();
    }
    setSaveStore(nullptr);
  }
  state.counters["frames"] = frames;
  state.counters["firstFrame_ms"] = firstFrameSum * 1000 / static_cast<double>(state.iterations());
  state.counters["coldFirstFrame_ms"] = coldFirstFrame * 1000;
  state.counters["coldMenu_ms"] = coldMenu * 1000;
  state.SetLabel(windowed ? "window" : "offscreen");
}
BENCHMARK(BM_StartUpToMainMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
