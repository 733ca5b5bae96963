#pragma once
// The game's real content in a test: its component types registered, its content folders set, and
// templates built into a headless DriveScene.
#include <gtest/gtest.h>

#include <string>

#include "drive_scene.h"
#include "platform/audio/register_audio.h"
#include "platform/core/scene.h"
#include "platform/data/asset.h"
#include "platform/data/content.h"
#include "platform/drive/register_drive.h"
#include "platform/physics/register_physics.h"
#include "platform/render/register.h"
#include "vehicle/register_vehicle.h"

namespace nm::test {

inline void useGameContent() {
  static bool done = false;
  if (done) return;
  done = true;
  registerPhysicsTypes();
  registerRenderTypes();
  registerAudioTypes();
  registerDriveTypes();
  registerVehicleTypes();
  registerPrefabLoader();
  Resources::setContentDir(NEARMISS_CONTENT_DIR);
  Resources::addContentDir(NEARMISS_GENERATED_CONTENT);
}

inline GameObject* spawn(DriveScene& s, const std::string& path, Vec3 at = {0, 0.05f, 0}, Quat rot = Quat(1, 0, 0, 0)) {
  useGameContent();
  std::string error;
  auto prefab = Resources::load<Prefab>(path, error);
  EXPECT_TRUE(prefab) << error;
  if (!prefab) return nullptr;
  return s.engine.instantiate(*prefab, at, rot);
}

}  // namespace nm::test
