// The boot loader: the bar's fraction from the load's progress, and the boot scene handing over
// to the menu scene.
#include <gtest/gtest.h>

#include "menu/first_scene.h"
#include "menu_rig.h"

using namespace nm;
using nm::test::MenuRig;

namespace {

TEST(FirstScene, BarFollowsTheLoad) {
  struct Case {
    float progress;
    bool done;
    bool goesOn;
    float percent;
    bool allows;
  } cases[] = {
      {0.0f, false, true, 0.0f, false},
      {0.45f, false, true, 0.45f, false},
      {0.9f, false, true, 1.0f, true},   // the engine's activation mark shows a full bar
      {1.0f, false, true, 1.0f / 0.9f, true},
      {0.3f, true, false, 0.7f, false},  // finished: the bar keeps what it held
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    FirstScene f;
    f.percent = 0.7f;
    bool allow = false;
    EXPECT_EQ(f.followLoad(c.progress, c.done, allow), c.goesOn);
    EXPECT_FLOAT_EQ(f.percent, c.done ? 0.7f : c.percent);
    EXPECT_EQ(allow, c.allows);
  }
}

TEST(FirstScene, BootHandsOverToTheMenuScene) {
  MenuRig r([](Store& s) { s.setInt("menuIndex", 5); }, "boot");
  EXPECT_EQ(r.store->getInt("menuIndex"), 0);
  auto* boot = r.engine.find("Boot")->getComponent<FirstScene>();
  EXPECT_EQ(boot->load(), nullptr) << "the load waits 0.1 s first";
  r.frame(3);
  EXPECT_EQ(r.engine.activeSceneName(), "boot");
  EXPECT_TRUE(r.frameUntilScene("garage")) << "the menu scene is read on a worker thread";
  EXPECT_EQ(r.engine.find("Boot"), nullptr) << "the boot scene is gone";
  EXPECT_NE(r.engine.find("Controller"), nullptr);
}

}  // namespace
