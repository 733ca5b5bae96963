// The procedural generators: valid meshes with their material slots, faces pointing outward,
// and clear errors for unknown names and bad sizes. No GL needed.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/procedural.h"
#include "platform/render/procedural_parts.h"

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
      {"car", {{1.8f, 1.45f, 4.5f}, 16, 0, 2, 0}, 6, false},
      {"car", {{1.8f, 1.6f, 5.2f}, 16, 4, 2, 0}, 6, false},
      {"car", {{2.5f, 3.2f, 11}, 16, 6, 2, 0}, 6, false},
      {"road", {{3.5f, 1, 60}, 16, 0, 3, 0}, 3, false},
      {"barrier", {{1, 1, 40}, 16, 0, 2, 0}, 2, false},
      {"tree", {{1, 7, 1}, 16, 0, 2, 4}, 2, false},
      {"tree", {{1, 7, 1}, 16, 1, 2, 5}, 2, false},
      {"lampPost", {{1, 8, 1}, 16, 0, 2, 0}, 3, false},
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

// Every car body the game dresses: the garage cars and the traffic.
const struct CarCase {
  const char* name;
  int variant;
  Vec3 size;
} kCars[] = {
    {"car1", 0, {1.8f, 1.45f, 4.5f}},   {"car2", 1, {1.76f, 1.42f, 4.1f}}, {"car3", 2, {1.9f, 1.75f, 4.6f}},
    {"car4", 4, {1.95f, 1.7f, 5.2f}},   {"car5", 0, {1.86f, 1.42f, 4.8f}}, {"car6", 3, {1.85f, 1.22f, 4.2f}},
    {"car7", 3, {1.95f, 1.3f, 4.75f}},  {"car8", 3, {1.95f, 1.18f, 4.45f}}, {"car9", 7, {2.5f, 3.1f, 6.2f}},
    {"boxTruck", 7, {2.3f, 2.9f, 7.2f}}, {"bus", 6, {2.5f, 3.1f, 11.5f}},  {"hatchback", 1, {1.72f, 1.45f, 3.9f}},
    {"van", 5, {1.95f, 1.95f, 4.9f}},
};

struct Tri {
  Vec3 a, b, c;
  Vec3 n() const { return glm::cross(b - a, c - a); }
};

std::vector<Tri> triangles(const Mesh& m) {
  std::vector<Tri> out;
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
    out.push_back({m.positions[m.indices[i]], m.positions[m.indices[i + 1]], m.positions[m.indices[i + 2]]});
  return out;
}

// How many triangles a ray from `o` along `d` passes through (Moller-Trumbore, both sides).
int crossings(const std::vector<Tri>& tris, Vec3 o, Vec3 d) {
  int hits = 0;
  for (const Tri& t : tris) {
    const Vec3 e1 = t.b - t.a, e2 = t.c - t.a, p = glm::cross(d, e2);
    const float det = glm::dot(e1, p);
    if (std::abs(det) < 1e-12f) continue;
    const Vec3 s = o - t.a;
    const float u = glm::dot(s, p) / det;
    if (u < 0 || u > 1) continue;
    const Vec3 q = glm::cross(s, e1);
    const float v = glm::dot(d, q) / det;
    if (v < 0 || u + v > 1) continue;
    if (glm::dot(e2, q) / det > 1e-6f) ++hits;
  }
  return hits;
}

TEST(Procedural, EveryCarShellIsClosedAndEveryFaceLooksOut) {
  // A face wound against its neighbours shows the inside of the body (a bright sliver where the
  // light catches its backwards normal); a face that folds back under the shell, or a gap, shows
  // as a hole. The shell must be one closed surface: every edge shared with exactly one face that
  // runs it the other way, and a ray leaving any face along its normal must end up outside.
  for (const CarCase& c : kCars) {
    SCOPED_TRACE(c.name);
    auto m = makeCarHull({c.size, 16, c.variant, 2, 0});
    ASSERT_TRUE(m);
    const std::vector<Tri> tris = triangles(*m);
    ASSERT_FALSE(tris.empty());
    auto key = [](Vec3 p) {
      return std::make_tuple(std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f));
    };
    using Key = decltype(key(Vec3(0)));
    std::map<std::pair<Key, Key>, int> edges;
    int tiny = 0, wrong = 0;
    for (const Tri& t : tris) {
      const float area = glm::length(t.n()) * 0.5f;
      if (area < 1e-6f) {
        ++tiny;
        continue;
      }
      const Vec3 p[3] = {t.a, t.b, t.c};
      for (int i = 0; i < 3; ++i) {
        const Key u = key(p[i]), v = key(p[(i + 1) % 3]);
        if (u != v) ++edges[{u, v}];
      }
      const Vec3 n = glm::normalize(t.n()), mid = (t.a + t.b + t.c) / 3.0f;
      // Three rays a little apart, so one grazing an edge does not decide it.
      int odd = 0;
      for (Vec3 tilt : {Vec3(0.013f, 0.007f, 0.011f), Vec3(-0.009f, 0.012f, -0.006f), Vec3(0.004f, -0.011f, 0.015f)})
        odd += crossings(tris, mid + n * 1e-4f, glm::normalize(n + tilt)) % 2;
      if (odd >= 2 && ++wrong <= 3) ADD_FAILURE() << "face at " << mid.x << ", " << mid.y << ", " << mid.z << " (normal " << n.x << ", " << n.y << ", " << n.z << ") looks into the body";
    }
    EXPECT_EQ(tiny, 0) << "faces with next to no area (slivers)";
    EXPECT_EQ(wrong, 0) << "faces looking into the body";
    int open = 0;
    for (const auto& [e, count] : edges) {
      const auto back = edges.find({e.second, e.first});
      const int reverse = back == edges.end() ? 0 : back->second;
      if ((count != 1 || reverse != 1) && ++open <= 3)
        ADD_FAILURE() << "edge from " << std::get<0>(e.first) << "," << std::get<1>(e.first) << "," << std::get<2>(e.first)
                      << " to " << std::get<0>(e.second) << "," << std::get<1>(e.second) << "," << std::get<2>(e.second)
                      << " (1e-4 m) runs " << count << " times one way and " << reverse << " the other";
    }
    EXPECT_EQ(open, 0) << "edges not shared by exactly one face each way";
  }
}

// The lamp glows, all in slot 5 (one draw): one at each tail lamp shining back, then one at each
// head lamp shining forward (the glow shader colours them by that), each a sprite (four corners at
// one point) in front of its own lamp's face, the two of a pair mirrored across the car.
TEST(Procedural, EveryCarsLampGlowsSitOnItsLampsAndShineOutOfItsEnds) {
  for (const CarCase& c : kCars) {
    SCOPED_TRACE(c.name);
    std::string e;
    auto m = generateMesh("car", {c.size, 16, c.variant, 2, 0}, e);
    ASSERT_TRUE(m) << e;
    ASSERT_EQ(m->subMeshCount(), 6u);
    const SubMesh glow = m->subMesh(5);
    ASSERT_EQ(glow.indexCount, 24u) << "four sprites";
    for (int front = 0; front < 2; ++front) {
      SCOPED_TRACE(front ? "head lamps" : "tail lamps");
      const SubMesh lamp = m->subMesh(front ? 3 : 4);
      const float dir = front ? 1.0f : -1.0f;
      Vec3 centres[2];
      for (int k = 0; k < 2; ++k) {
        std::set<uint32_t> corners;
        const uint32_t sprite = static_cast<uint32_t>(2 * front + k);
        for (uint32_t i = 0; i < 6; ++i) corners.insert(m->indices[glow.firstIndex + 6 * sprite + i]);
        ASSERT_EQ(corners.size(), 4u);
        centres[k] = m->positions[*corners.begin()];
        for (uint32_t v : corners) {
          EXPECT_EQ(m->positions[v], centres[k]) << "all four corners at the lamp's centre";
          EXPECT_NEAR(m->normals[v].z, dir, 1e-5f);
          EXPECT_GT(m->colors[v].a, 0.1f) << "a radius";
        }
        // In front of a face of its lamp: the lamp's nearest vertex is beside it, a little behind.
        float nearest = 1e9f, behind = 0;
        for (uint32_t i = lamp.firstIndex; i < lamp.firstIndex + lamp.indexCount; ++i) {
          const Vec3 p = m->positions[m->indices[i]];
          const float d = glm::length(Vec2(p.x, p.y) - Vec2(centres[k].x, centres[k].y));
          if (d < nearest) nearest = d, behind = (centres[k].z - p.z) * dir;
        }
        EXPECT_LT(nearest, 0.4f);
        EXPECT_GT(behind, 0.0f);
        EXPECT_LT(behind, 0.05f);
      }
      EXPECT_NEAR(centres[0].x, -centres[1].x, 1e-5f);
      EXPECT_GT(std::abs(centres[0].x), 0.2f);
      const Bounds& b = m->bounds();
      EXPECT_NEAR(centres[0].z * dir, b.center.z * dir + b.extents.z, 0.1f) << "at its end of the car";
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


// Filters of the same settings draw one mesh (built and uploaded once); any setting that shapes
// the mesh gives its own; and a mesh goes once its last filter has, so the next one is fresh.
TEST(Procedural, FiltersOfTheSameSettingsShareOneMesh) {
  Engine engine;
  auto filter = [&](const char* generator, Vec3 size, int seed = 0) -> MeshFilter& {
    auto& f = engine.createObject("Mesh")->addComponent<MeshFilter>();
    f.generator = generator;
    f.size = size;
    f.seed = seed;
    return f;
  };
  MeshFilter& a = filter("wheel", {0.25f, 0.65f, 0.65f});
  MeshFilter& b = filter("wheel", {0.25f, 0.65f, 0.65f});
  ASSERT_TRUE(a.mesh());
  EXPECT_EQ(a.mesh(), b.mesh());
  struct Case {
    const char* what;
    MeshFilter& other;
  } differ[] = {{"another size", filter("wheel", {0.25f, 0.7f, 0.7f})},
                {"another generator", filter("cylinder", {0.25f, 0.65f, 0.65f})},
                {"another seed", filter("wheel", {0.25f, 0.65f, 0.65f}, 3)}};
  for (const Case& c : differ) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.other.mesh());
    EXPECT_NE(c.other.mesh(), a.mesh());
  }
  // A filter that changes its settings leaves the mesh it shared to the others.
  std::shared_ptr<Mesh> shared = a.mesh();
  b.size = {0.3f, 0.8f, 0.8f};
  b.regenerate();
  EXPECT_NE(b.mesh(), shared);
  EXPECT_EQ(a.mesh(), shared);
  EXPECT_NEAR(b.mesh()->bounds().extents.y, 0.4f, 1e-3f);
  EXPECT_NEAR(a.mesh()->bounds().extents.y, 0.325f, 1e-3f);

  const float halfHeight = shared->bounds().extents.y;
  std::weak_ptr<Mesh> gone = shared;
  shared.reset();
  a.regenerate();
  EXPECT_TRUE(gone.expired()) << "a mesh no filter holds is freed";
  ASSERT_TRUE(a.mesh());
  EXPECT_EQ(a.mesh()->bounds().extents.y, halfHeight);
}

}  // namespace
}  // namespace nm
