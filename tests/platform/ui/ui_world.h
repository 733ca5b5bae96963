#pragma once
// A headless engine with the input and UI systems and the UI fixture content, stepped frame by
// frame; the pointer is driven through the input system as a player's would be.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/content.h"
#include "platform/input/input.h"
#include "platform/ui/register.h"
#include "platform/ui/ui_system.h"

namespace nm::test {

// Records the handler calls that the fixture's buttons are bound to.
struct Clicks : Component {
  std::vector<std::string> calls;
  void OnStartClick() { calls.push_back("start"); }
  void OnChangeCarClick(int step) { calls.push_back("change " + std::to_string(step)); }
  void OnHiddenClick() { calls.push_back("hidden"); }
};

inline void registerTestTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  registerUiTypes();
  registerPrefabLoader();
  registerComponent<Clicks>("test.Clicks")
      .handler("OnStartClick", &Clicks::OnStartClick)
      .handler("OnChangeCarClick", &Clicks::OnChangeCarClick)
      .handler("OnHiddenClick", &Clicks::OnHiddenClick);
}

struct UiWorld {
  explicit UiWorld(int width = 800, int height = 600) {
    registerTestTypes();
    setLogToStderr(false);
    clearLog();
    std::string error;
    content = JsonContent::open(std::string(NEARMISS_TEST_FIXTURES) + "/ui", error);
    EXPECT_TRUE(content) << error;
    Resources::setContentDir(std::string(NEARMISS_TEST_FIXTURES) + "/ui");
    engine.setContent(content.get());
    engine.setScreenSize(width, height);
    auto in = std::make_unique<Input>();
    input = in.get();
    engine.addSystem(std::move(in));
    auto u = std::make_unique<ui::UiSystem>();
    ui = u.get();
    engine.addSystem(std::move(u));
  }
  ~UiWorld() { setLogToStderr(true); }

  bool load(const char* scene) { return engine.loadSceneNow(scene); }
  void frame(int n = 1) {
    for (int i = 0; i < n; ++i) engine.frame(1.0 / 60.0);
  }
  // Moves the mouse and presses (or releases) the left button, then runs a frame.
  void mouse(Vec2 p, bool down) {
    input->setMousePosition(p);
    input->setMouseButton(0, down);
    frame();
  }
  void clickAt(Vec2 p) {
    mouse(p, true);
    mouse(p, false);
  }
  Clicks& clicks() { return *engine.find("Handlers")->getComponent<Clicks>(); }

  std::unique_ptr<JsonContent> content;
  Engine engine;
  Input* input = nullptr;
  ui::UiSystem* ui = nullptr;
};

}  // namespace nm::test
