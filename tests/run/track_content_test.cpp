// The first track scene as shipped in content/: its road segment templates fit the pool, and the
// run drives on its own (headless, with the drive package's autopilot) along an endless road.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <tuple>

#include <nlohmann/json.hpp>

#include "ads/kestro_ads_script.h"
#include "ads/register_ads.h"
#include "camera/register_camera.h"
#include "platform/audio/register_audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/content.h"
#include "platform/drive/autopilot.h"
#include "platform/drive/car_controller.h"
#include "platform/drive/chase_camera.h"
#include "platform/drive/register_drive.h"
#include "platform/physics/physics_world.h"
#include "audio/register_game_audio.h"
#include "menu/change_car_script.h"
#include "menu/register_menu.h"
#include "platform/physics/register_physics.h"
#include "platform/physics/shapes.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/procedural.h"
#include "platform/render/register.h"
#include "platform/store/save_store.h"
#include "platform/ui/button.h"
#include "platform/ui/register.h"
#include "platform/ui/text.h"
#include "run/main_scene_script.h"
#include "run/part_script.h"
#include "run/register_run.h"
#include "traffic/register_traffic.h"
#include "showroom/register_showroom.h"
#include "vehicle/car_control.h"
#include "vehicle/register_vehicle.h"

using namespace nm;

namespace {

void useGameContent() {
  static bool done = false;
  if (done) return;
  done = true;
  Resources::setContentDir(NEARMISS_CONTENT_DIR);
  Resources::addContentDir(NEARMISS_GENERATED_CONTENT);
  registerPrefabLoader();
  registerPhysicsTypes();
  registerRenderTypes();
  registerUiTypes();
  registerAudioTypes();
  registerDriveTypes();
  registerVehicleTypes();
  registerAdsTypes();
  registerGameAudioTypes();
  registerCameraTypes();
  registerMenuTypes();
  registerRunTypes();
  registerCameraTypes();
  registerTrafficTypes();
  registerShowroomTypes();
}

// Track "1" from the game's content, on a fresh store.
struct TrackOne {
  std::string storePath;
  std::unique_ptr<Store> store;
  Engine engine;
  std::unique_ptr<JsonContent> content;
  mainSceneScript* run = nullptr;

  TrackOne() {
    useGameContent();
    clearLog();
    storePath = ::testing::TempDir() + "run_track1_" + std::to_string(::getpid()) + ".db";
    std::remove(storePath.c_str());
    store = std::make_unique<Store>(storePath);
    setSaveStore(store.get());
    PhysicsWorld::of(engine);
    std::string error;
    content = JsonContent::open(NEARMISS_CONTENT_DIR, error);
    EXPECT_TRUE(content) << error;
    if (!content) return;
    Resources::addContentDir(NEARMISS_GENERATED_CONTENT);  // opening the content resets the folders
    engine.setContent(content.get());
    EXPECT_TRUE(engine.loadSceneNow("1")) << (logLines().empty() ? "" : logLines().back());
    run = engine.findComponent<mainSceneScript>();
  }
  ~TrackOne() {
    setSaveStore(nullptr);
    store.reset();
    std::remove(storePath.c_str());
  }
  GameObject* car() const { return run->currentVhicle.get(); }
};

TEST(TrackOne, SegmentTemplatesFitThePoolAndTheFogHidesTheRoadsEnd) {
  TrackOne t;
  ASSERT_NE(t.run, nullptr);
  // Nothing but the ad manager's note that this test runs no ad system.
  for (const std::string& line : logLines()) EXPECT_EQ(line.rfind("Ads: ", 0), 0u) << line;
  const float length = t.run->partLength;
  ASSERT_GE(t.run->randomParts.size(), 4u);
  for (const RoadPoolSlot& slot : t.run->randomParts) {
    GameObject* seg = slot.part.get();
    ASSERT_NE(seg, nullptr) << slot.prefab.path;
    SCOPED_TRACE(slot.prefab.path);
    auto* part = seg->getComponent<partScript>();
    ASSERT_NE(part, nullptr);
    ASSERT_TRUE(part->closedObject);
    EXPECT_FALSE(part->closedObject->activeSelf());
    // The volume the car drives into covers the segment end to end, and no more.
    auto* volume = seg->getComponent<BoxCollider>();
    ASSERT_NE(volume, nullptr);
    EXPECT_TRUE(volume->isTrigger);
    EXPECT_FLOAT_EQ(volume->size.z, length);
    EXPECT_EQ(volume->center.z, 0);
    // The drawn road is exactly one segment long, centred on the segment, with lanes.
    GameObject* road = seg->findChild("Road");
    ASSERT_NE(road, nullptr);
    auto* mesh = road->getComponent<MeshFilter>();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->generator, "road");
    EXPECT_FLOAT_EQ(mesh->size.z, length);
    EXPECT_GE(mesh->lanes, 2);
    EXPECT_NE(road->getComponent<BoxCollider>(), nullptr) << "a surface to drive on";
    EXPECT_NE(seg->findChild("BarrierLeft"), nullptr);
    EXPECT_NE(seg->findChild("BarrierRight"), nullptr);
    EXPECT_GT(seg->findChild("Scenery")->childCount(), 0u);
  }
  // The pool is at least one segment ahead of the car, so the road's end lies at least one
  // segment length away: the fog must have swallowed it by then, and the camera must see that far.
  auto* fog = t.engine.findComponent<RenderSettings>();
  ASSERT_NE(fog, nullptr);
  EXPECT_TRUE(fog->fog);
  EXPECT_LT(fog->fogEnd, length);
  GameObject* cam = t.engine.find("MavikCamera");
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->tag(), "MainCamera");
  ASSERT_NE(cam->getComponent<Camera>(), nullptr);
  EXPECT_GE(cam->getComponent<Camera>()->farClipPlane, fog->fogEnd);
  ASSERT_NE(t.car(), nullptr);
  EXPECT_EQ(cam->getComponent<ChaseCamera>()->getTarget(), t.car()->getComponent<CarController>());
  // The car found the two reward labels, which the scene keeps active for it.
  auto* rules = t.car()->getComponent<CarControl>();
  ASSERT_NE(rules, nullptr);
  EXPECT_TRUE(rules->closeMoney);
  EXPECT_TRUE(rules->clearStage);
  EXPECT_NE(t.run->adManager(), nullptr);
}

// The guard rails of every road template are drawn in pieces (so a batch can leave out the ones
// out of sight), but they must look like one long rail: the pieces' rails cover the segment end
// to end with no gap or overlap, every post stands where one long rail's would, with the same
// materials, and the barrier keeps the one long collider.
TEST(RoadTemplates, GuardRailPiecesDrawOneLongRail) {
  using Post = std::tuple<long, long, long>;  // a post vertex in the barrier's space, in 0.1 mm
  auto postsOf = [](const Mesh& m, float z, std::set<Post>& out) {
    const SubMesh sm = m.subMesh(1);
    for (uint32_t i = sm.firstIndex; i < sm.firstIndex + sm.indexCount; ++i) {
      const Vec3 p = m.positions[m.indices[i]] + Vec3(0, 0, z);
      out.insert({std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)});
    }
  };
  auto railSpan = [](const Mesh& m, float z) {
    const SubMesh sm = m.subMesh(0);
    float lo = 1e9f, hi = -1e9f;
    for (uint32_t i = sm.firstIndex; i < sm.firstIndex + sm.indexCount; ++i) {
      lo = std::min(lo, m.positions[m.indices[i]].z + z);
      hi = std::max(hi, m.positions[m.indices[i]].z + z);
    }
    return std::pair(lo, hi);
  };
  int templates = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(NEARMISS_CONTENT_DIR) + "/Road")) {
    if (entry.path().extension() != ".prefab") continue;
    ++templates;
    SCOPED_TRACE(entry.path().filename().string());
    nlohmann::json seg;
    std::ifstream(entry.path()) >> seg;
    int barriers = 0;
    for (const nlohmann::json& b : seg["children"]) {
      if (b.value("name", "").rfind("Barrier", 0) != 0) continue;
      ++barriers;
      SCOPED_TRACE(b.value("name", ""));
      float length = 0;
      for (const nlohmann::json& c : b["components"]) {
        EXPECT_NE(c["type"], "MeshRenderer") << "the barrier draws through its pieces only";
        if (c["type"] == "BoxCollider") length = c["fields"]["size"][2].get<float>();
      }
      ASSERT_GT(length, 0) << "one long collider";
      std::vector<std::pair<float, float>> spans;
      std::set<Post> posts, wanted;
      nlohmann::json materials;
      for (const nlohmann::json& piece : b.value("children", nlohmann::json::array())) {
        EXPECT_FALSE(piece.contains("rotation"));
        const nlohmann::json& pos = piece["position"];
        EXPECT_EQ(pos[0].get<float>(), 0);
        EXPECT_EQ(pos[1].get<float>(), 0);
        const float z = pos[2].get<float>();
        for (const nlohmann::json& c : piece["components"]) {
          if (c["type"] == "MeshRenderer") {
            if (materials.is_null()) materials = c["fields"]["materials"];
            EXPECT_EQ(c["fields"]["materials"], materials);
            continue;
          }
          ASSERT_EQ(c["type"], "MeshFilter");
          ASSERT_EQ(c["fields"]["generator"], "barrier");
          const nlohmann::json& size = c["fields"]["size"];
          std::string error;
          auto mesh = sharedGeneratedMesh(
              "barrier", {Vec3(size[0].get<float>(), size[1].get<float>(), size[2].get<float>())}, error);
          ASSERT_TRUE(mesh) << error;
          spans.push_back(railSpan(*mesh, z));
          postsOf(*mesh, z, posts);
        }
      }
      ASSERT_GE(spans.size(), 2u);
      ASSERT_EQ(materials.size(), 2u);
      std::sort(spans.begin(), spans.end());
      EXPECT_FLOAT_EQ(spans.front().first, -length / 2);
      EXPECT_FLOAT_EQ(spans.back().second, length / 2);
      for (size_t i = 1; i < spans.size(); ++i) EXPECT_EQ(spans[i].first, spans[i - 1].second) << "piece " << i;
      std::string error;
      auto whole = sharedGeneratedMesh("barrier", {Vec3(0.3f, 1.0f, length)}, error);
      ASSERT_TRUE(whole) << error;
      postsOf(*whole, 0, wanted);
      EXPECT_EQ(posts, wanted);
    }
    EXPECT_EQ(barriers, 2);
  }
  EXPECT_GT(templates, 0);
}

TEST(TrackOne, TheAutopilotDrivesAlongAnEndlessRoad) {
  TrackOne t;
  ASSERT_NE(t.car(), nullptr);
  t.car()->addComponent<Autopilot>().oncomingOnTheLeft = true;
  int steps = 0;
  GameObject* parked = nullptr;
  // Long enough to get past the traffic of the first segments.
  for (int f = 0; f < 2500; ++f) {
    t.engine.frame(0.02);
    if (t.run->parkedLast() != parked) {
      parked = t.run->parkedLast();
      ++steps;
    }
    const Vec3 p = t.car()->position();
    const float rear = t.run->visibleParts[0]->position().z - t.run->partLength / 2;
    const float front = t.run->visibleParts[2]->position().z + t.run->partLength / 2;
    ASSERT_TRUE(p.z > rear && p.z < front) << "frame " << f << ": the car is on the visible road";
    ASSERT_LT(std::abs(p.y), 1.0f) << "frame " << f << ": on the road surface";
    ASSERT_LT(std::abs(p.x), 8.0f) << "frame " << f << ": between the barriers";
  }
  EXPECT_GT(t.run->distanceDriven(), 2 * t.run->partLength);
  EXPECT_GE(steps, 2);
  EXPECT_TRUE(t.car()->getComponent<CarControl>()->isAlife);
  EXPECT_FALSE(t.engine.findPath("Canvas/GameOverMenu")->activeSelf());
}

// The garage button of the game-over panel leaves for the menu scene, which runs at time scale 1.
TEST(TrackOne, GarageButtonLeavesForTheMenu) {
  TrackOne t;
  ASSERT_NE(t.car(), nullptr);
  t.car()->getComponent<CarControl>()->hitPoints = -1;
  for (int f = 0; f < 3; ++f) t.engine.frame(0.02);
  ASSERT_TRUE(t.engine.findPath("Canvas/GameOverMenu")->activeSelf());
  auto* garage = t.engine.findPath("Canvas/GameOverMenu/GarageButton")->getComponent<ui::Button>();
  ASSERT_TRUE(garage->clickable());
  t.engine.clock().setTimeScale(0);
  garage->click();
  for (int f = 0; f < 3; ++f) t.engine.frame(0.02);
  EXPECT_EQ(t.engine.activeSceneName(), "garage");
  EXPECT_EQ(t.engine.findComponent<mainSceneScript>(), nullptr);
  EXPECT_NE(t.engine.findComponent<changeCarScript>(), nullptr);
  EXPECT_EQ(t.engine.clock().timeScale(), 1);
}

}  // namespace

namespace {

// Restart from the pause panel: the track comes back running, with one ad manager, which the
// new run finds again.
TEST(TrackOne, RestartFromThePausePanelKeepsOneAdManager) {
  TrackOne t;
  ASSERT_NE(t.run, nullptr);
  for (int f = 0; f < 5; ++f) t.engine.frame(0.02);
  t.engine.findPath("Canvas/Hud/PauseButton")->getComponent<ui::Button>()->click();
  ASSERT_EQ(t.engine.clock().timeScale(), 0);
  auto* restart = t.engine.findPath("Canvas/PauseMenu/RestartButton")->getComponent<ui::Button>();
  ASSERT_TRUE(restart->clickable());
  restart->click();
  for (int f = 0; f < 3; ++f) t.engine.frame(0.02);
  auto* run = t.engine.findComponent<mainSceneScript>();
  ASSERT_NE(run, nullptr);
  EXPECT_NE(run->currentVhicle.get(), nullptr);
  EXPECT_EQ(t.engine.clock().timeScale(), 1);
  int managers = 0;
  t.engine.visitAll([&](GameObject& o) { managers += o.getComponent<KestroAdsScript>() && !o.destroyed() ? 1 : 0; });
  EXPECT_EQ(managers, 1);
  EXPECT_NE(run->adManager(), nullptr);
}

}  // namespace
