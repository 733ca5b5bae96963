#pragma once
// The content folder: project settings, scenes (scenes/<name>.scene) and object templates
// (<resource path>.prefab), all JSON.
//
// project.json:
//   {"scenes": ["boot", "garage", "1"],            build list, index = position
//    "qualityLevels": ["Fast", "Good", "Beautiful"], "defaultQualityLevel": 1,
//    "layers": ["Default", "TransparentFX", ...],   names of layers 0..31 (optional)
//    "settings": {...}}                             free-form settings of engine areas
//
// An object, in a scene's "objects" array or as a template file's top level:
//   {"name": "Car", "tag": "Car", "layer": 0 or "Default", "active": true,
//    "position": [x, y, z], "rotation": [pitch, yaw, roll], "scale": [x, y, z],
//    "prefab": "Cars/car1Prefab",                  build this template here, then apply the rest
//    "components": [{"type": "CarControl", "enabled": true, "fields": {"hitPoints": 100}}],
//    "children": [ ...objects... ]}
// Object references in fields are paths from the file's root objects ("Canvas/HUD/Money").
// A load error names the file, the JSON path and what is wrong; nothing of a failed file is left.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/scene.h"
#include "platform/data/reflect.h"

namespace nm {

class JsonContent : public ContentProvider {
 public:
  // Reads dir/project.json. On failure answers nullptr with `error` set.
  static std::unique_ptr<JsonContent> open(const std::string& dir, std::string& error);
  // Checks a project.json document already read, naming dir/project.json in messages; unlike
  // open() it sets neither the layer names nor the resource folder.
  static std::unique_ptr<JsonContent> fromJson(const Json& project, const std::string& dir, std::string& error);

  const std::vector<std::string>& buildList() const override { return scenes_; }
  const std::vector<std::string>& qualityLevels() const override { return quality_; }
  int defaultQualityLevel() const { return defaultQuality_; }
  const std::vector<std::string>& layerNames() const { return layers_; }
  // Settings of an engine area ("physics", "render"...), or null.
  const Json& settings(const std::string& area) const;
  const std::string& dir() const { return dir_; }

  std::shared_ptr<PreparedScene> prepareScene(const std::string& name, std::string& error) override;
  bool buildScene(const PreparedScene& scene, std::vector<std::unique_ptr<GameObject>>& roots,
                  std::string& error) override;

 private:
  std::string dir_;
  std::vector<std::string> scenes_;
  std::vector<std::string> quality_;
  std::vector<std::string> layers_;
  int defaultQuality_ = 0;
  Json settings_;
};

// The layer number of a name from project.json's "layers" (-1 when unknown).
int layerFromName(const std::string& name);

// Limits of every JSON file the game reads (content, input scripts): larger or deeper files are
// refused with a message rather than exhausting memory or the stack.
inline constexpr size_t kMaxJsonFileBytes = size_t{32} << 20;
inline constexpr int kMaxJsonDepth = 256;
// Positions in content and scripted writes stay within this many metres of the origin on each
// axis: far enough for any run, near enough that physics keeps its precision.
inline constexpr float kMaxCoordinate = 1e7f;
// An error text for a position past kMaxCoordinate, empty when fine.
std::string checkPosition(const Vec3& p);
// Objects nest at most this deep in a scene, templates included.
inline constexpr int kMaxObjectDepth = 100;

// Reads a whole JSON file; on failure answers false with "file: line L, column C: problem".
bool readJsonFile(const std::string& file, Json& out, std::string& error);
// The same for text already in memory; `file` names it in messages.
bool parseJsonText(const std::string& text, const std::string& file, Json& out, std::string& error);

// Builds the objects of one JSON file, detached. `file` names the file in messages, `base` is
// the JSON path of `objects` inside it.
bool buildObjects(const Json& objects, const std::string& file, const std::string& base,
                  std::vector<std::unique_ptr<GameObject>>& roots, std::string& error);

// Template resources: registers the ".prefab" loader for Asset<Prefab> and Resources::load<Prefab>.
void registerPrefabLoader();

// A template by resource path, loaded and cached; nullptr (with error) when it is missing or bad.
std::shared_ptr<Prefab> loadPrefab(const std::string& path, std::string& error);

// A content error found after a scene is built (a component's awake step finds its fields
// unusable): logged, and kept until taken, so that the runner can refuse a first scene that
// cannot run rather than run it on with exit 0.
void reportContentError(const std::string& message);
// The first error reported since the last call, or empty.
std::string takeContentError();

// Writes a public field from a JSON value, as content would (no references: those need a file).
// Answers an error text, empty when fine.
std::string setField(Component& c, std::string_view field, const Json& value);

}  // namespace nm
