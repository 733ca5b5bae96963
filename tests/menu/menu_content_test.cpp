// The shipped menus, tracks and free ride: every scene of the build list loads cleanly, each
// track opens the next, the tracks differ, and the garage's cars and prices make a progression.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "audio/music_script.h"
#include "camera/follow_target_car.h"
#include "menu/change_car_script.h"
#include "menu/first_scene.h"
#include "platform/app/platform.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/content.h"
#include "platform/physics/physics_world.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/store/save_store.h"
#include "platform/ui/button.h"
#include "run/main_scene_script.h"

using namespace nm;

namespace {

// An engine on the shipped content with an empty save store. The engine holds a plain pointer to
// the content, so it is declared after it: members are destroyed in reverse order, and the engine
// goes first.
struct Shipped {
  std::string storePath;
  std::unique_ptr<Store> store;
  std::unique_ptr<JsonContent> content;
  Engine engine;
  // Types are registered before a scene can name them, and a leftover database is deleted so that
  // no stored key colours the result. Failures use EXPECT because a fatal assertion cannot be used
  // in a constructor.
  Shipped() {
    registerAllTypes();
    setLogToStderr(false);
    clearLog();
    storePath = ::testing::TempDir() + "menu_content_" + std::to_string(::getpid()) + ".db";
    std::remove(storePath.c_str());
    store = std::make_unique<Store>(storePath);
    setSaveStore(store.get());
    std::string error;
    content = JsonContent::open(NEARMISS_CONTENT_DIR, error);
    EXPECT_TRUE(content) << error;
    Resources::addContentDir(NEARMISS_GENERATED_CONTENT);
    engine.setContent(content.get());
    PhysicsWorld::of(engine);
  }
  // The global pointer is cleared before the store it points to is destroyed, and the file is
  // deleted only once the store has closed it.
  ~Shipped() {
    setSaveStore(nullptr);
    store.reset();
    std::remove(storePath.c_str());
    setLogToStderr(true);
  }
  // Loads a scene and runs its start steps; answers the log lines other than the ad notes.
  std::vector<std::string> load(const std::string& name) {
    // One engine loads many scenes in a row, so the log is emptied first and the answer speaks for
    // this scene alone.
    clearLog();
    EXPECT_TRUE(engine.loadSceneNow(name)) << name;
    engine.frame(0.02);
    std::vector<std::string> odd;
    // rfind with position 0 tests for a prefix: "Ads: " is dropped only at the start of a line,
    // "event received" anywhere in it.
    for (const auto& l : logLines())
      if (l.rfind("Ads: ", 0) != 0 && l.find("event received") == std::string::npos) odd.push_back(l);
    return odd;
  }
};

// Lane count of a segment template, from its road mesh.
int lanesOf(const std::string& path) {
  // A missing prefab, tree, road or mesh counts as 0 lanes instead of crashing. Only a prefab that
  // does not load fails the test here; the others just pull the track's average down.
  std::string error;
  auto prefab = loadPrefab(path, error);
  EXPECT_TRUE(prefab) << error;
  if (!prefab) return 0;
  auto tree = prefab->build(error);
  GameObject* road = tree ? tree->findChild("Road") : nullptr;
  auto* mesh = road ? road->getComponent<MeshFilter>() : nullptr;
  return mesh ? mesh->lanes : 0;
}

TEST(MenuContent, BuildListStartsWithBootAndGarage) {
  Shipped s;
  const auto& list = s.content->buildList();
  // Fatal, so a short list stops the test before the first two entries are read.
  ASSERT_GE(list.size(), 23u);
  EXPECT_EQ(list[0], "boot");
  EXPECT_EQ(list[1], "garage");
  for (int n = 1; n <= 20; ++n) EXPECT_GE(s.engine.buildIndexOf(std::to_string(n)), 0) << n;
  EXPECT_GE(s.engine.buildIndexOf("landscape"), 0);
  EXPECT_GE(s.engine.buildIndexOf("cartest"), 0);
  EXPECT_GE(s.engine.qualityLevelNames().size(), 3u);
}

TEST(MenuContent, TracksOpenOneAnotherEachWithItsOwnLook) {
  Shipped s;
  std::set<std::string> looks;
  double earlyLanes = 0, lateLanes = 0;
  for (int n = 1; n <= 20; ++n) {
    SCOPED_TRACE("track " + std::to_string(n));
    EXPECT_EQ(s.load(std::to_string(n)), std::vector<std::string>{});
    auto* run = s.engine.findComponent<mainSceneScript>();
    ASSERT_NE(run, nullptr);
    // Track 20 therefore names "track20", the key the game loop test stores to have free ride
    // open.
    EXPECT_EQ(run->nextTrack, "track" + std::to_string(n));
    EXPECT_NE(s.engine.findComponent<musicScript>(), nullptr) << "music plays on every track";
    EXPECT_NE(s.engine.find("KestroAds"), nullptr);
    std::string look;
    double lanes = 0;
    for (const auto& slot : run->randomParts) {
      // The paths are joined in slot order, so the same segments in another order make a different
      // look.
      look += slot.prefab.path + " ";
      lanes += lanesOf(slot.prefab.path);
    }
    // The divisor is at least 1, so a track without parts averages 0 and not 0/0.
    lanes /= std::max<size_t>(1, run->randomParts.size());
    // Each track adds a fifth of its average, so the sum is the mean of five tracks. Averages of
    // 2, 2, 3, 3 and 4 add up to 2.8. Tracks 6 to 15 count in neither group.
    if (n <= 5) earlyLanes += lanes / 5;
    if (n > 15) lateLanes += lanes / 5;
    const Light* sun = Light::sun();
    ASSERT_NE(sun, nullptr);
    char buf[96];
    // Two decimals make near-equal lights equal: intensities 1.001 and 1.004 both print as 1.00,
    // so tracks must differ by more than rounding noise.
    std::snprintf(buf, sizeof buf, "%.2f %.2f %.2f", sun->intensity, sun->color.g, sun->gameObject().eulerAngles().x);
    looks.insert(look + buf);
  }
  // The set drops duplicates, so it reaches 20 only if every track added a new string.
  EXPECT_EQ(looks.size(), 20u) << "no two tracks share their road and light";
  EXPECT_GT(lateLanes, earlyLanes + 1) << "the later tracks run on wider, busier roads";
}

TEST(MenuContent, BootGarageAndFreeRide) {
  Shipped s;
  EXPECT_EQ(s.load("boot"), std::vector<std::string>{});
  EXPECT_NE(s.engine.findComponent<FirstScene>(), nullptr);

  EXPECT_EQ(s.load("garage"), std::vector<std::string>{});
  auto* menu = s.engine.findComponent<changeCarScript>();
  ASSERT_NE(menu, nullptr);
  EXPECT_GE(menu->carsCount, 8);
  // Fatal, because the price checks and the loop below rely on one price for each car.
  ASSERT_EQ(menu->carPrices.size(), static_cast<size_t>(menu->carsCount));
  EXPECT_EQ(menu->carPrices[0], 0);
  // is_sorted accepts equal neighbours and adjacent_find finds them, so together they demand
  // strictly rising prices: 0, 500, 500 passes the first and fails the second.
  EXPECT_TRUE(std::is_sorted(menu->carPrices.begin(), menu->carPrices.end()));
  EXPECT_EQ(std::adjacent_find(menu->carPrices.begin(), menu->carPrices.end()), menu->carPrices.end())
      << "every car costs more than the one before";
  for (int i = 0; i < menu->carsCount; ++i) {
    std::string error;
    EXPECT_TRUE(loadPrefab(carTemplatePath(i), error)) << error;
  }
  EXPECT_EQ(menu->tracks.size(), 20u);
  EXPECT_EQ(menu->qualityButtons.size(), s.engine.qualityLevelNames().size());
  EXPECT_EQ(menu->controllerTypes.size(), 3u);
  EXPECT_NE(s.engine.findComponent<musicScript>(), nullptr);
  auto* camera = s.engine.findComponent<followTargetCar>();
  ASSERT_NE(camera, nullptr);
  EXPECT_NE(camera->followed(), nullptr) << "the showroom camera circles the turntable";
  ASSERT_NE(menu->currentVhicle.get(), nullptr);
  // The two messages close with their own OK button.
  for (const char* message : {"Canvas/NoMoney", "Canvas/FreeRideClosed"}) {
    SCOPED_TRACE(message);
    GameObject* m = s.engine.findPath(message);
    ASSERT_NE(m, nullptr);
    // The message is switched on by hand, so the click has something to close. activeSelf then
    // reads the message's own switch, whatever the state of its parents.
    m->setActive(true);
    s.engine.findPath(std::string(message) + "/Card/Ok")->getComponent<ui::Button>()->click();
    EXPECT_FALSE(m->activeSelf());
  }

  // The whole list is compared, so a second log line fails the test just as the absence of this
  // one does.
  EXPECT_EQ(s.load("landscape"), (std::vector<std::string>{
                                     "mainSceneScript on \"Run\": nextTrack names no key; this track opens none"}));
  auto* run = s.engine.findComponent<mainSceneScript>();
  ASSERT_NE(run, nullptr);
  EXPECT_NE(s.engine.findComponent<musicScript>(), nullptr);
  for (const auto& part : run->visibleParts) {
    ASSERT_NE(part.get(), nullptr);
    // The barrier is still a child of the segment and is only switched off.
    EXPECT_FALSE(part->findChild("BarrierLeft")->activeSelf()) << "free ride leaves the road open";
  }
}

}  // namespace
