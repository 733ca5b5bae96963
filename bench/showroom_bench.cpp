// Track "1" driven by the autopilot and rendered offscreen at 1280 x 720 every frame, with the
// GPU waited for at the end of each frame (so a software renderer's work is counted where it is
// done). Each quality level (0 Fast, 1 Good, 2 Beautiful) runs with the content as it is
// (effects:3), and with bloom, the car's reflections or both taken out of a copy of the content
// (effects:2 reflections only, 1 bloom only, 0 neither). The time counted is
// the frames after the first 60 (the road laid out, first captures made, shaders compiled), the
// quickest of three runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/app/platform.h"
#include "platform/core/engine.h"
#include "platform/data/asset.h"
#include "platform/data/content.h"
#include "platform/render/render_system.h"
#include "platform/store/save_store.h"

namespace {

namespace fs = std::filesystem;
using namespace nm;
using Json = nlohmann::json;

// A copy of the content without the component blocks of the given types.
std::string contentWithout(const std::vector<std::string>& types, const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("nearmiss_showroom_bench_" + name);
  fs::remove_all(dir);
  fs::copy(NEARMISS_CONTENT_DIR, dir, fs::copy_options::recursive);
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const auto ext = entry.path().extension();
    if (ext != ".scene" && ext != ".prefab") continue;
    std::ifstream in(entry.path());
    Json j = Json::parse(in, nullptr, false);
    if (j.is_discarded()) continue;
    std::function<void(Json&)> strip = [&](Json& o) {
      if (o.contains("components"))
        for (auto it = o["components"].begin(); it != o["components"].end();) {
          if (std::find(types.begin(), types.end(), (*it)["type"].get<std::string>()) != types.end())
            it = o["components"].erase(it);
          else
            ++it;
        }
      if (o.contains("children"))
        for (auto& c : o["children"]) strip(c);
      if (o.contains("objects"))
        for (auto& c : o["objects"]) strip(c);
    };
    strip(j);
    std::ofstream(entry.path()) << j.dump(1);
  }
  return dir.string();
}

void BM_TrackOneFrame(benchmark::State& state) {
  const int quality = static_cast<int>(state.range(0));
  // 0: neither effect, 1: bloom only, 2: reflections only, 3: both (the content as it is).
  const int effects = static_cast<int>(state.range(1));
  static const std::string dirs[4] = {contentWithout({"PostProcessing", "CubemapController"}, "plain"),
                                      contentWithout({"CubemapController"}, "bloom"),
                                      contentWithout({"PostProcessing"}, "reflections"), NEARMISS_CONTENT_DIR};
  const std::string& contentDir = dirs[effects];
  const int warmup = 60, frames = static_cast<int>(state.range(2));
  // The quickest of the runs: this machine's other work slows a software renderer's threads, and
  // the quickest run is the one least disturbed.
  double best = 1e9;
  for (auto _ : state) {
    std::string error;
    auto content = JsonContent::open(contentDir, error);
    if (!content) {
      state.SkipWithError(error.c_str());
      return;
    }
    Resources::addContentDir(NEARMISS_GENERATED_CONTENT_DIR);  // the engine's sounds
    registerAllTypes();
    const std::string storePath = "/tmp/nearmiss_showroom_bench.db";
    std::remove(storePath.c_str());
    Store store(storePath);
    setSaveStore(&store);
    {
      RunOptions o;
      o.headless = true;
      o.autopilot = true;
      o.screenshot = "unused.png";  // asks for the offscreen picture
      o.width = 1280;
      o.height = 720;
      o.seed = 20240611;
      Platform platform;
      Engine engine;
      engine.setContent(content.get());
      engine.random().setSeed(*o.seed);
      engine.setScreenSize(o.width, o.height);
      if (std::string e = buildPlatform(engine, o, platform); !e.empty()) {
        state.SkipWithError(e.c_str());
        setSaveStore(nullptr);
        return;
      }
      engine.setQualityLevel(quality);
      RenderSystem* rs = engine.system<RenderSystem>();
      if (rs) rs->setMeasureGpu(true);
      if (!rs || !engine.loadSceneNow("1")) {
        state.SkipWithError("track 1 did not load with a renderer");
        setSaveStore(nullptr);
        return;
      }
      for (int i = 0; i < warmup; ++i) engine.frame(1.0 / 60);
      const auto t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < frames; ++i) engine.frame(1.0 / 60);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      best = std::min(best, seconds / frames);
      for (auto it = platform.shutdown.rbegin(); it != platform.shutdown.rend(); ++it) (*it)();
    }
    setSaveStore(nullptr);
  }
  state.counters["msPerFrame"] = best * 1000;
  state.counters["fps"] = 1 / best;
}
BENCHMARK(BM_TrackOneFrame)
    ->ArgNames({"quality", "effects", "frames"})
    ->ArgsProduct({{0, 1, 2}, {0, 3, 1, 2}, {180}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
