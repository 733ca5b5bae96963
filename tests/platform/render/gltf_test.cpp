// glTF files with indices that point anywhere: the loader refuses each with a message, never
// reading outside the file's buffers. No GL needed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "platform/render/mesh.h"

namespace nm {
namespace {

TEST(Gltf, BadIndicesAreRefusedWithAMessage) {
  namespace fs = std::filesystem;
  std::ifstream in(std::string(NEARMISS_TEST_FIXTURES) + "/render/models/triangle.gltf");
  const nlohmann::json good = nlohmann::json::parse(in);
  struct Case {
    const char* name;
    nlohmann::json::json_pointer at;
    nlohmann::json value;
    const char* message;
  } cases[] = {
      {"POSITION accessor", "/meshes/0/primitives/0/attributes/POSITION"_json_pointer, 9, ""},
      {"NORMAL accessor", "/meshes/0/primitives/0/attributes/NORMAL"_json_pointer, -3, ""},
      {"indices accessor", "/meshes/0/primitives/0/indices"_json_pointer, 7, ""},
      {"accessor's buffer view", "/accessors/0/bufferView"_json_pointer, 5, ""},
      {"index accessor's buffer view", "/accessors/2/bufferView"_json_pointer, 5, ""},
      {"buffer view's buffer", "/bufferViews/2/buffer"_json_pointer, 4, ""},
      {"vertex count past the buffer", "/accessors/0/count"_json_pointer, 1000000000, ""},
      {"index count past the buffer", "/accessors/2/count"_json_pointer, 3000000000u, ""},
      {"offset past the buffer", "/accessors/0/byteOffset"_json_pointer, 18446744073709551000u, ""},
      {"default scene", "/scene"_json_pointer, 3, nullptr},  // falls back to scene 0
  };
  const fs::path file = fs::temp_directory_path() / ("nearmiss-gltf-" + std::to_string(::getpid()) + ".gltf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json bad = good;
    bad[c.at] = c.value;
    std::ofstream(file, std::ios::trunc) << bad.dump();
    std::string error;
    auto mesh = loadGltfMesh(file.string(), error);
    if (!c.message) {
      EXPECT_TRUE(mesh) << error;
      continue;
    }
    EXPECT_FALSE(mesh);
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
  }
  // An index past the primitive's three vertices (the third index of the fixture is 2).
  {
    nlohmann::json bad = good;
    std::string data = bad["buffers"][0]["uri"];
    // The indices are the last 8 bytes: 0, 1, 2 and padding; make the third 7.
    const std::string prefix = "data:application/octet-stream;base64,";
    std::string b64 = data.substr(prefix.size());
    ASSERT_EQ(b64.substr(b64.size() - 8), "AAIAAAA=");
    b64.replace(b64.size() - 8, 8, "AAcAAAA=");
    bad["buffers"][0]["uri"] = prefix + b64;
    std::ofstream(file, std::ios::trunc) << bad.dump();
    std::string error;
    EXPECT_FALSE(loadGltfMesh(file.string(), error));
    EXPECT_NE(error.find("an index is past its primitive's 3 vertices"), std::string::npos) << error;
  }
  fs::remove(file);
}

}  // namespace
}  // namespace nm
