#pragma once
// The menu fixture content (tests/fixtures/menu): a garage scene whose controller shows three
// stand-in cars priced 0, 500 and 2000, five track buttons, three quality and three steering
// buttons with scene-coloured labels, and the empty scenes "1", "2", "5" and "landscape" that
// the menu leaves for. A save store on a temporary file is current while the rig lives.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <functional>
#include <memory>
#include <string>

#include "camera/register_camera.h"
#include "menu/change_car_script.h"
#include "menu/register_menu.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/content.h"
#include "platform/drive/register_drive.h"
#include "platform/input/input.h"
#include "platform/render/register.h"
#include "platform/store/save_store.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/register.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace nm::test {

inline const std::string kMenuFixtures = std::string(NEARMISS_TEST_FIXTURES) + "/menu";

inline void registerMenuTestTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  registerPrefabLoader();
  registerUiTypes();
  registerRenderTypes();
  registerDriveTypes();
  registerCameraTypes();
  registerMenuTypes();
}

class MenuRig {
 public:
  // `seed` runs before the scene loads, with the store current, to set up stored keys.
  explicit MenuRig(const std::function<void(Store&)>& seed = {}, const char* scene = "garage",
                   bool withUi = false, int width = 800, int height = 600) {
    registerMenuTestTypes();
    setLogToStderr(false);
    clearLog();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path = ::testing::TempDir() + "menu_" + std::to_string(::getpid()) + "_" + info->name() + ".db";
    std::remove(path.c_str());
    store = std::make_unique<Store>(path);
    setSaveStore(store.get());
    if (seed) seed(*store);
    std::string error;
    content = JsonContent::open(kMenuFixtures, error);
    EXPECT_TRUE(content) << error;
    Resources::setContentDir(kMenuFixtures);
    engine.setContent(content.get());
    engine.setScreenSize(width, height);
    engine.setLinkOpener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
    if (withUi) {
      auto in = std::make_unique<Input>();
      input = in.get();
      engine.addSystem(std::move(in));
      engine.addSystem(std::make_unique<ui::UiSystem>());
    }
    EXPECT_TRUE(engine.loadSceneNow(scene));
    frame();  // start steps
  }
  ~MenuRig() {
    setSaveStore(nullptr);
    store.reset();
    std::remove(path.c_str());
    setLogToStderr(true);
  }

  void frame(int n = 1) {
    for (int i = 0; i < n; ++i) engine.frame(1.0 / 60.0);
  }
  // Runs frames until the scene is active, giving an asynchronous load's worker real time
  // (at most two seconds).
  bool frameUntilScene(const std::string& name) {
    for (int i = 0; i < 200 && engine.activeSceneName() != name; ++i) {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return engine.activeSceneName() == name;
  }
  changeCarScript& menu() const { return *engine.find("Controller")->getComponent<changeCarScript>(); }
  GameObject* at(const std::string& p) const { return engine.findPath(p); }
  bool shown(const std::string& p) const {
    GameObject* o = at(p);
    return o && o->activeInHierarchy();
  }
  ui::Button& button(const std::string& p) const { return *at(p)->getComponent<ui::Button>(); }
  Color labelColor(const std::string& p) const { return buttonLabel(button(p))->color; }
  std::string car() const {
    GameObject* c = menu().currentVhicle.get();
    return c ? c->name() : "";
  }
  bool logged(const std::string& part) const {
    for (const auto& l : logLines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  std::string path;
  std::unique_ptr<Store> store;
  std::unique_ptr<JsonContent> content;
  Engine engine;
  Input* input = nullptr;
  std::vector<std::string> opened;
};

inline const Color kBlack{0, 0, 0, 1};
inline const Color kGrey{0.5f, 0.5f, 0.5f, 1};
inline const Color kSceneColour{0.1f, 0.2f, 0.9f, 1};

}  // namespace nm::test
