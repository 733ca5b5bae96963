#pragma once
// The game's real content in a test: every component type of the game registered, its content folders set, and
// templates built into a headless DriveScene.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drive_scene.h"
#include "platform/app/platform.h"
#include "platform/core/scene.h"
#include "platform/data/asset.h"
#include "platform/data/content.h"

namespace nm::test {

inline void useGameContent() {
  static bool done = false;
  if (done) return;
  done = true;
  registerAllTypes();  // every type the game's templates may carry
  // project.json names the layers that the templates use.
  std::string error;
  static std::unique_ptr<JsonContent> project = JsonContent::open(NEARMISS_CONTENT_DIR, error);
  EXPECT_TRUE(project) << error;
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
