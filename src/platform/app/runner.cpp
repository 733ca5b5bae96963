#include "platform/app/runner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/app/main_loop.h"
#include "platform/app/platform.h"
#include "platform/app/script.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/content.h"
#include "platform/data/dump.h"
#include "platform/store/save_store.h"

namespace nm {

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "nearmiss: %s\n", message.c_str());
  return 1;
}

Json storeJson(const Store& store) {
  Json j = Json::object();
  for (const auto& e : store.entries()) {
    if (e.isFloat)
      j[e.key] = e.value;
    else
      j[e.key] = static_cast<int64_t>(e.value);
  }
  return j;
}

std::string writeDump(const std::string& file, const Engine& engine, const Store& store) {
  Json j = dumpWorld(engine);
  j["store"] = storeJson(store);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return "cannot write the dump to " + file;
  // Log lines and save keys may hold bytes that are not UTF-8 (a stray byte echoed from a broken
  // file, a key written by another tool): they come out as U+FFFD rather than stopping the dump.
  out << j.dump(1, ' ', false, Json::error_handler_t::replace) << '\n';
  return out ? std::string() : "cannot write the dump to " + file;
}

}  // namespace

int openingQualityLevel(const JsonContent& content, const Store& store, bool opensAtFirstScene) {
  if (!opensAtFirstScene) return content.defaultQualityLevel();
  const int last = std::max(0, static_cast<int>(content.qualityLevels().size()) - 1);
  return std::clamp(store.getInt("qualitylevel"), 0, last);
}

int runGame(const RunOptions& o) {
  if (std::string e = validate(o); !e.empty()) return fail(e);

  std::string error;
  auto content = JsonContent::open(o.content, error);
  if (!content) return fail(error);
#ifdef NEARMISS_GENERATED_CONTENT_DIR
  // The build tree's generated sounds and music; an installed game has them in its content.
  if (std::error_code ec; std::filesystem::is_directory(NEARMISS_GENERATED_CONTENT_DIR, ec))
    Resources::addContentDir(NEARMISS_GENERATED_CONTENT_DIR);
#endif
  registerAllTypes();

  // Refused before the run rather than found missing after it.
  if (!o.audioOut.empty()) {
    std::FILE* f = std::fopen(o.audioOut.c_str(), "wb");
    if (!f) return fail("--audio-out: cannot write " + o.audioOut);
    std::fclose(f);
  }

  std::vector<ScriptEvent> script;
  if (!o.input.empty() && !loadScript(o.input, script, error)) return fail(error);

  const std::string storePath = o.store.empty() ? defaultStorePath() : o.store;
  Store store(storePath);
  setSaveStore(&store);
  // The log (ad events and the like) goes to a file beside the save file, not the console.
  const std::string logPath = (std::filesystem::path(storePath).parent_path() / "nearmiss.log").string();
  if (!setLogFile(logPath)) std::fprintf(stderr, "nearmiss: cannot write the log to %s; it goes here\n", logPath.c_str());

  int code = 0;
  {
    Platform platform;  // declared first: what it holds (the GL context) outlives the engine
    Engine engine;
    engine.setContent(content.get());
    if (o.seed) engine.random().setSeed(*o.seed);
    engine.setScreenSize(o.width, o.height);
    engine.setDeterministicLoads(o.headless);
    const auto& list = content->buildList();
    std::string first = o.scene ? *o.scene : "";
    if (o.sceneIndex) {
      if (*o.sceneIndex >= static_cast<int>(list.size()))
        code = fail("--scene-index " + std::to_string(*o.sceneIndex) + ": the build list has " +
                    std::to_string(list.size()) + " scenes");
      else
        first = list[static_cast<size_t>(*o.sceneIndex)];
    } else if (!o.scene) {
      first = list.front();
    }
    engine.setQualityLevel(openingQualityLevel(*content, store, !list.empty() && first == list.front()));

    if (code == 0)
      if (std::string e = buildPlatform(engine, o, platform); !e.empty()) {
        setSaveStore(nullptr);
        return fail(e);
      }

    if (code == 0 && engine.buildIndexOf(first) < 0)
      code = fail("--scene \"" + first + "\": no scene of that name in the build list");
    // The engine has logged why (file, JSON path, problem): the console gets that line too.
    takeContentError();
    if (code == 0 && !engine.loadSceneNow(first))
      code = fail(logLines().empty() ? "scene \"" + first + "\" did not load" : logLines().back());
    if (code == 0 && o.onSceneLoaded) o.onSceneLoaded(engine);

    size_t nextEvent = 0;
    if (code == 0) {
      using Clock = std::chrono::steady_clock;
      auto last = Clock::now();
      int frame = 0;
      runMainLoop([&]() -> bool {
        if (o.frames && frame >= *o.frames) return false;
        if (platform.pollEvents && !platform.pollEvents()) return false;
        if (std::string e = applyScriptFrame(script, nextEvent, frame, platform.script); !e.empty()) {
          code = fail(e);
          return false;
        }
        double dt = o.dt;
        if (!o.headless) {
          const auto now = Clock::now();
          dt = std::chrono::duration<double>(now - last).count();
          last = now;
        }
        engine.frame(dt);
        // The first scene's components check their fields as they wake and start.
        if (frame == 0)
          if (std::string e = takeContentError(); !e.empty()) {
            code = fail(e);
            return false;
          }
        if (platform.present && !(platform.minimised && platform.minimised())) platform.present();
        ++frame;
        return !engine.quitRequested();
      });
    }

    if (code == 0 && !o.screenshot.empty()) {
      std::string e = platform.screenshot ? platform.screenshot(o.screenshot) : "this build cannot render";
      if (!e.empty()) code = fail("--screenshot: " + e);
    }
    if (code == 0 && !o.audioOut.empty()) {
      std::string e = platform.audioOut ? platform.audioOut(o.audioOut) : "this build has no audio";
      if (!e.empty()) code = fail("--audio-out: " + e);
    }
    if (!o.dump.empty()) {
      if (std::string e = writeDump(o.dump, engine, store); !e.empty() && code == 0) code = fail(e);
    }
    for (auto it = platform.shutdown.rbegin(); it != platform.shutdown.rend(); ++it) (*it)();
  }
  setSaveStore(nullptr);
  setLogFile("");
  return code;
}

}  // namespace nm
