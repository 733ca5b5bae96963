// A track scene loaded from content: the controller's fields and button bindings as the scene
// sets them, and the buttons that leave the run.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/button.h"
#include "run_rig.h"

using namespace nm;
using nm::test::kRunFixtures;
using nm::test::TempStore;

namespace {

// The store is declared first so that it is current before the scene's controller reads it, and is
// destroyed last, after the engine.
struct SceneRun {
  TempStore store;
  Engine engine;
  std::unique_ptr<JsonContent> content;

  SceneRun() {
    // The component types must be registered before the scene loads, because the loader creates
    // components from the content.
    nm::test::registerRunTestTypes();
    setLogToStderr(false);
    clearLog();
    PhysicsWorld::of(engine);
    std::string error;
    content = JsonContent::open(kRunFixtures, error);
    EXPECT_TRUE(content) << error;
    // The engine gets a plain pointer and the fixture keeps ownership, so the content has to stay
    // alive while scenes can still be loaded.
    engine.setContent(content.get());
    EXPECT_TRUE(engine.loadSceneNow("track"));
  }
  ~SceneRun() { setLogToStderr(true); }
  // Looked up anew on each call, since a restart replaces the controller and an older pointer
  // would dangle.
  mainSceneScript* run() const { return engine.findComponent<mainSceneScript>(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(0.02);
  }
  // Clicks a button of the scene as the player would: it must be clickable.
  void click(const std::string& path) {
    // A failed ASSERT leaves only this helper; the calling test goes on and its next checks show
    // the effect.
    GameObject* o = engine.findPath(path);
    ASSERT_NE(o, nullptr) << path;
    auto* b = o->getComponent<ui::Button>();
    ASSERT_NE(b, nullptr) << path;
    ASSERT_TRUE(b->clickable()) << path;
    b->click();
  }
  bool active(const std::string& path) const { return engine.findPath(path)->activeSelf(); }
};

TEST(TrackScene, ContentSetsTheControllerAndItsButtons) {
  SceneRun s;
  mainSceneScript* run = s.run();
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->nextTrack, "track2");
  ASSERT_EQ(run->randomParts.size(), 3u);
  for (const auto& slot : run->randomParts) EXPECT_EQ(slot.part->position(), mainSceneScript::kParking);
  ASSERT_NE(run->currentVhicle.get(), nullptr);
  EXPECT_EQ(run->currentVhicle->name(), "TestCar1");
  s.frames(2);
  EXPECT_EQ(s.engine.findPath("Hud/Distance")->getComponent<ui::Text>()->text, "Distance: 0");
  EXPECT_EQ(s.engine.findPath("Hud/Money")->getComponent<ui::Text>()->text, "0$");

  // The clicks run through the bindings loaded with the scene, so a wrong method name in the
  // content fails here.
  s.click("Hud/Pause");
  EXPECT_TRUE(s.active("PausePanel"));
  EXPECT_EQ(s.engine.clock().timeScale(), 0);
  s.click("PausePanel/Resume");
  EXPECT_FALSE(s.active("PausePanel"));
  EXPECT_EQ(s.engine.clock().timeScale(), 1);
}

TEST(TrackScene, RestartWhilePausedReloadsTheSceneRunning) {
  SceneRun s;
  s.frames(5);
  // A Ref becomes empty when its object is destroyed, so it can be tested after the reload where a
  // raw pointer could not.
  Ref<mainSceneScript> before = s.run();
  s.click("Hud/Pause");
  s.frames(2);
  s.click("PausePanel/Restart");
  // The click only requests the load; the next frame carries it out.
  s.frames(1);
  EXPECT_FALSE(before) << "the old run is gone";
  mainSceneScript* after = s.run();
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(s.engine.activeSceneName(), "track");
  EXPECT_EQ(s.engine.clock().timeScale(), 1) << "the new run's creation step sets the time scale";
  EXPECT_FALSE(s.active("PausePanel"));
  s.frames(3);
  EXPECT_NE(s.engine.findPath("Hud/Clock")->getComponent<ui::Text>()->text, "--");
}

// Until the menus exist the build list has no "garage": the load is refused and logged, and the
// run stays where it is.
TEST(TrackScene, GarageButtonMeetsTheBuildListMessage) {
  SceneRun s;
  s.frames(2);
  mainSceneScript* run = s.run();
  run->currentVhicle->getComponent<CarControl>()->hitPoints = -1;
  // The car dies in the first frame and the controller opens the panel in the second, which makes
  // its button clickable.
  s.frames(2);
  ASSERT_TRUE(s.active("GameOver"));
  s.click("GameOver/Garage");
  // Enough frames for a requested load to take effect, so the same controller pointer below proves
  // that nothing was reloaded.
  s.frames(3);
  const auto& lines = logLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Scene \"garage\" is not in the build list; it cannot be loaded"),
            lines.end());
  EXPECT_EQ(s.run(), run);
  EXPECT_EQ(s.engine.activeSceneName(), "track");
  EXPECT_TRUE(s.active("GameOver"));
}

}  // namespace
