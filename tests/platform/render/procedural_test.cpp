// The procedural generators: valid meshes with their material slots, faces pointing outward,
// and clear errors for unknown names and bad sizes. No GL needed.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/mesh.h"
#include "platform/render/procedural.h"

namespace nm {
namespace {

TEST(Procedural, EveryGeneratorBuildsAValidMeshWithItsSlots) {
  struct Case {
    const char* name;
    MeshParams params;
    size_t slots;
    bool closed;  // a closed solid: every face points away from the inside
  } cases[] = {
      {"box", {{2, 1, 3}, 16, 0, 2, 0}, 1, true},
      {"plane", {{10, 1, 10}, 4, 0, 2, 0}, 1, false},
      {"cylinder", {{1, 2, 1}, 12, 0, 2, 0}, 1, true},
      {"wheel", {{0.25f, 0.65f, 0.65f}, 16, 0, 2, 0}, 2, false},
      {"car", {{1.8f, 1.45f, 4.5f}, 16, 0, 2, 0}, 5, false},
      {"car", {{1.8f, 1.6f, 5.2f}, 16, 4, 2, 0}, 5, false},
      {"car", {{2.5f, 3.2f, 11}, 16, 6, 2, 0}, 5, false},
      {"road", {{3.5f, 1, 60}, 16, 0, 3, 0}, 3, false},
      {"barrier", {{1, 1, 40}, 16, 0, 2, 0}, 2, false},
      {"tree", {{1, 7, 1}, 16, 0, 2, 4}, 2, false},
      {"tree", {{1, 7, 1}, 16, 1, 2, 5}, 2, false},
      {"lampPost", {{1, 8, 1}, 16, 0, 2, 0}, 2, false},
      {"building", {{12, 20, 14}, 16, 0, 2, 2}, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " variant " + std::to_string(c.params.variant));
    std::string error;
    auto m = generateMesh(c.name, c.params, error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->validate(), "");
    EXPECT_EQ(m->subMeshCount(), c.slots);
    for (size_t s = 0; s < m->subMeshCount(); ++s) EXPECT_GT(m->subMesh(s).indexCount, 0u) << "slot " << s;
    // Sizes come out in metres as asked (within the generator's own trim).
    const Bounds& b = m->bounds();
    EXPECT_LE(b.extents.z * 2, c.params.size.z * 1.1f + 20);
    if (!c.closed) continue;
    for (size_t i = 0; i + 2 < m->indices.size(); i += 3) {
      const Vec3 a = m->positions[m->indices[i]], p = m->positions[m->indices[i + 1]], q = m->positions[m->indices[i + 2]];
      const Vec3 n = glm::cross(p - a, q - a);
      EXPECT_GT(glm::dot(n, (a + p + q) / 3.0f - b.center), 0) << "triangle " << i / 3 << " faces inward";
    }
  }
}

TEST(Procedural, CarBodyFacesPointOutOfTheBody) {
  // Nearly every face points away from the body's centre (a few, like the back of a cab that
  // sits ahead of the centre, rightly do not).
  for (int variant = 0; variant < 8; ++variant) {
    SCOPED_TRACE("variant " + std::to_string(variant));
    std::string e;
    auto m = generateMesh("car", {{1.8f, 1.5f, 4.5f}, 16, variant, 2, 0}, e);
    ASSERT_TRUE(m) << e;
    const Vec3 centre = m->bounds().center;
    int outward = 0, total = 0;
    for (size_t i = 0; i + 2 < m->indices.size(); i += 3) {
      const Vec3 a = m->positions[m->indices[i]], p = m->positions[m->indices[i + 1]], q = m->positions[m->indices[i + 2]];
      const Vec3 n = glm::cross(p - a, q - a);
      if (glm::length(n) < 1e-8f) continue;
      ++total;
      if (glm::dot(n, (a + p + q) / 3.0f - centre) > 0) ++outward;
    }
    EXPECT_GT(outward, total * 85 / 100);
    Vec3 wheels[4];
    float d = 0;
    carWheelPositions(variant, {1.8f, 1.5f, 4.5f}, wheels, d);
    EXPECT_GT(d, 0.3f);
    EXPECT_GT(wheels[0].z, 0);
    EXPECT_LT(wheels[2].z, 0);
    EXPECT_FLOAT_EQ(wheels[0].y, d / 2);
  }
}

TEST(Procedural, UnknownGeneratorsAndBadSizesAreRefusedWithTheirName) {
  std::string e;
  EXPECT_FALSE(generateMesh("teapot", {}, e));
  EXPECT_NE(e.find("unknown mesh generator \"teapot\""), std::string::npos) << e;
  EXPECT_NE(e.find("road"), std::string::npos) << e;
  EXPECT_FALSE(generateMesh("box", {{1, 0, 1}, 16, 0, 2, 0}, e));
  EXPECT_NE(e.find("\"box\" generator needs a positive size"), std::string::npos) << e;
  // Sizes past any real segment would take minutes and gigabytes; NaN is no size either.
  for (const char* name : {"road", "building", "plane", "barrier"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(generateMesh(name, {{3.6f, 10, 3.6e6f}, 16, 0, 2, 0}, e));
    EXPECT_NE(e.find("takes sizes up to 2000 m"), std::string::npos) << e;
    EXPECT_FALSE(generateMesh(name, {{std::nanf(""), 1, 1}, 16, 0, 2, 0}, e));
  }
}

TEST(Procedural, RoadLanesAndMarkingsFollowTheLaneCount) {
  std::string e;
  auto two = generateMesh("road", {{3.5f, 1, 90}, 16, 0, 2, 0}, e);
  auto four = generateMesh("road", {{3.5f, 1, 90}, 16, 0, 4, 0}, e);
  ASSERT_TRUE(two && four) << e;
  // The asphalt spans the lanes plus two 1.2 m shoulders.
  float lo = 0, hi = 0;
  const SubMesh s = four->subMesh(0);
  for (uint32_t i = s.firstIndex; i < s.firstIndex + s.indexCount; ++i) {
    lo = std::min(lo, four->positions[four->indices[i]].x);
    hi = std::max(hi, four->positions[four->indices[i]].x);
  }
  EXPECT_NEAR(hi - lo, 4 * 3.5f + 2.4f, 1e-3f);
  EXPECT_GT(four->subMesh(1).indexCount, two->subMesh(1).indexCount);
}

TEST(Procedural, RuntimeMeshValidationNamesTheFault) {
  Mesh m;
  m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  m.indices = {0, 1, 3};
  EXPECT_NE(m.validate().find("index 3 is past the 3 vertices"), std::string::npos);
  m.indices = {0, 1};
  EXPECT_NE(m.validate().find("2 indices"), std::string::npos);
  m.indices = {0, 2, 1};
  m.uvs = {{0, 0}};
  EXPECT_NE(m.validate().find("1 uvs for 3 positions"), std::string::npos);
  m.uvs.clear();
  m.recalculateNormals();
  EXPECT_EQ(m.validate(), "");
  // Clockwise from the front (seen from -z) gives a normal toward -z.
  EXPECT_NEAR(m.normals[0].z, -1, 1e-5f);
}

}  // namespace
}  // namespace nm
