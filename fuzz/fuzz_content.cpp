// Fuzzes the content reader. The first byte picks what the rest of the input is: a scene, a
// template (which may name itself as "Fuzz/self"), a material, or project.json.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/adsdk/ad_system.h"
#include "platform/app/platform.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/content.h"
#include "platform/input/input.h"
#include "platform/render/material.h"

namespace fs = std::filesystem;
using namespace nm;

namespace {

struct World {
  fs::path dir;
  std::unique_ptr<JsonContent> content;
  Engine engine;
};

World& world() {
  static World* w = [] {
    setLogToStderr(false);  // errors are the point here; the log is cleared after each input
    auto* w = new World();
    w->dir = fs::temp_directory_path() / ("nearmiss-fuzz-content-" + std::to_string(::getpid()));
    fs::create_directories(w->dir / "Fuzz");
    std::string error;
    w->content = JsonContent::open(NEARMISS_CONTENT_DIR, error);
    if (!w->content) {
      std::fprintf(stderr, "fuzz_content: %s\n", error.c_str());
      std::abort();
    }
    Resources::addContentDir(w->dir.string());
    registerAllTypes();
    w->engine.setContent(w->content.get());
    return w;
  }();
  return *w;
}

void writeFile(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  World& w = world();
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string error;
  switch (data[0] % 4) {
    case 0: {  // a scene
      Json doc;
      if (parseJsonText(text, "fuzz.scene", doc, error) && doc.is_object() && doc.contains("objects")) {
        std::vector<std::unique_ptr<GameObject>> roots;
        buildObjects(doc["objects"], "fuzz.scene", "/objects", roots, error);
      }
      break;
    }
    case 1: {  // a template
      writeFile(w.dir / "Fuzz" / "self.prefab", text);
      if (auto p = loadPrefab("Fuzz/self", error)) p->build(error);
      Resources::evict("Fuzz/self");
      break;
    }
    case 2: {  // a material
      writeFile(w.dir / "Fuzz" / "self.mat", text);
      Resources::load<Material>("Fuzz/self", error);
      Resources::evict("Fuzz/self");
      break;
    }
    case 3: {  // project.json and the settings that engine areas read from it
      Json doc;
      if (!parseJsonText(text, "project.json", doc, error)) break;
      auto c = JsonContent::fromJson(doc, w.dir.string(), error);
      if (!c) break;
      Input input;
      input.configure(c->settings("input"), "project.json: /settings/input");
      AdSystemOptions ads;
      readAdSystemOptions(c->settings("ads"), "project.json: /settings/ads", w.dir.string(), ads);
      break;
    }
  }
  clearLog();
  return 0;
}
