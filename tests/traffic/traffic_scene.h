#pragma once
// A physics scene with the game's content and the traffic types registered, and helpers to build
// waypoints and segments by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "physics_scene.h"
#include "platform/audio/register_audio.h"
#include "platform/data/asset.h"
#include "platform/data/content.h"
#include "platform/physics/register_physics.h"
#include "platform/render/register.h"
#include "run/part_script.h"
#include "run/register_run.h"
#include "traffic/register_traffic.h"
#include "vehicle/register_vehicle.h"
#include "traffic/way_point_script.h"

namespace nm::test {

inline void useGameContent() {
  static bool done = false;
  if (done) return;
  done = true;
  registerPhysicsTypes();
  registerRenderTypes();
  registerAudioTypes();
  registerRunTypes();
  registerTrafficTypes();
  registerVehicleTypes();  // the cars' crash-sound shells and the police car's siren
  registerPrefabLoader();
  // Opening the content names the layers; it resets the resource folders.
  static std::unique_ptr<JsonContent> content;
  std::string error;
  content = JsonContent::open(NEARMISS_CONTENT_DIR, error);
  EXPECT_TRUE(content) << error;
  Resources::setContentDir(NEARMISS_CONTENT_DIR);
  Resources::addContentDir(NEARMISS_GENERATED_CONTENT);
}

inline Asset<Prefab> loadPrefab(const std::string& path) {
  useGameContent();
  std::string error;
  Asset<Prefab> a;
  a.path = path;
  a.ptr = Resources::load<Prefab>(path, error);
  EXPECT_TRUE(a.ptr) << path << ": " << error;
  return a;
}

struct TrafficScene : PhysicsScene {
  TrafficScene() { useGameContent(); }

  GameObject* instantiate(const std::string& path, Vec3 at, Quat rot = Quat(1, 0, 0, 0)) {
    Asset<Prefab> p = loadPrefab(path);
    return p ? engine.instantiate(*p, at, rot) : nullptr;
  }
  // A segment root with partScript (and no trigger volume of its own).
  partScript* segment(const std::string& name, Vec3 at) {
    GameObject* o = object(name, at);
    return &o->addComponent<partScript>();
  }
  // A waypoint on `seg` with its "checkpoint" volume, 3 x 3 x 2 m.
  wayPointScript* waypoint(const std::string& name, Vec3 at, partScript* seg, Quat rot = Quat(1, 0, 0, 0)) {
    GameObject* o = object(name, at, rot, seg ? &seg->gameObject() : nullptr);
    o->setTag("checkpoint");
    auto& box = o->addComponent<BoxCollider>();
    box.isTrigger = true;
    box.size = {3, 3, 2};
    box.center = {0, 1.5f, 0};
    auto& w = o->addComponent<wayPointScript>();
    if (seg) w.parentTrack = &seg->gameObject();
    return &w;
  }
};

}  // namespace nm::test
