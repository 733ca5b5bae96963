// Detail by size on screen: the generators' low-detail meshes and outlines keep what a small
// object shows (its outline, every material slot), and a filter with lodScreenSize and
// outlineScreenSize draws the one that fits how big it looks, in the view and in the shadow map,
// never nothing.
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "platform/render/gl.h"
#include "platform/render/mesh.h"
#include "platform/render/procedural.h"

namespace nm::test {
namespace {

int64_t trianglesOf(const Mesh& m) { return static_cast<int64_t>(m.indices.size() / 3); }

// The pixels of `t` brighter than 200 in red in a box of 2 x half around a screen point.
int redPixelsAround(const RenderTexture& t, Vec3 at, int halfW, int halfH) {
  std::vector<unsigned char> px(static_cast<size_t>(16 * halfW * halfH));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, t.framebuffer());
  glReadPixels(static_cast<int>(at.x) - halfW, static_cast<int>(at.y) - halfH, 2 * halfW, 2 * halfH, GL_RGBA,
               GL_UNSIGNED_BYTE, px.data());
  int n = 0;
  for (size_t i = 0; i < px.size(); i += 4) n += px[i] > 200;
  return n;
}

TEST(LowDetailMesh, KeepsTheOutlineAndEverySlotFromFarFewerTriangles) {
  struct Case {
    std::string name;
    const char* generator;
    MeshParams params;
    Detail detail;
    double maxShare;  // of the next finer mesh's triangles
  };
  std::vector<Case> cases;
  for (int variant = 0; variant < 8; ++variant) {
    const MeshParams car{{1.8f, 1.45f, 4.5f}, 16, variant, 2, 0};
    cases.push_back({"car variant " + std::to_string(variant), "car", car, Detail::Low, 0.75});
    cases.push_back({"car variant " + std::to_string(variant) + " outline", "car", car, Detail::Outline, 0.75});
  }
  cases.push_back({"wheel, 12 segments", "wheel", {{0.24f, 0.64f, 0.64f}, 12, 0, 2, 0}, Detail::Low, 0.3});
  cases.push_back({"wheel, 16 segments", "wheel", {{0.24f, 0.64f, 0.64f}, 16, 0, 2, 0}, Detail::Low, 0.3});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    auto full = generateMesh(c.generator, c.params, error, c.detail == Detail::Outline ? Detail::Low : Detail::Full);
    auto low = generateMesh(c.generator, c.params, error, c.detail);
    ASSERT_TRUE(full && low) << error;
    EXPECT_LE(trianglesOf(*low), c.maxShare * static_cast<double>(trianglesOf(*full)));
    // Materials go by slot: a slot the full mesh draws (paint, glass, each lamp, the glows)
    // must still be there, or a distant car loses its lamps.
    ASSERT_EQ(low->subMeshCount(), full->subMeshCount());
    for (size_t s = 0; s < full->subMeshCount(); ++s)
      EXPECT_EQ(low->subMesh(s).indexCount > 0, full->subMesh(s).indexCount > 0) << "slot " << s;
    // The same box within a centimetre: the switch must not change the size or the outline. An
    // outline leaves out the faces under the floor, which only the road sees: its bottom may sit
    // higher, never lower.
    const Bounds a = full->bounds(), b = low->bounds();
    for (int axis = 0; axis < 3; ++axis) {
      const float bottom = b.center[axis] - b.extents[axis], wantBottom = a.center[axis] - a.extents[axis];
      if (c.detail == Detail::Outline && axis == 1) {
        EXPECT_GE(bottom, wantBottom - 0.01f);
        EXPECT_LE(bottom, wantBottom + 0.1f);
      } else {
        EXPECT_NEAR(bottom, wantBottom, 0.01f) << "axis " << axis;
      }
      EXPECT_NEAR(b.center[axis] + b.extents[axis], a.center[axis] + a.extents[axis], 0.01f) << "axis " << axis;
    }
  }
  // A generator without a low-detail variant answers its full mesh; one without an outline,
  // its low-detail mesh.
  std::string error;
  EXPECT_FALSE(hasLowDetail("box"));
  auto box = sharedGeneratedMesh("box", {}, error, Detail::Low);
  EXPECT_EQ(box, sharedGeneratedMesh("box", {}, error));
  EXPECT_EQ(box, sharedGeneratedMesh("box", {}, error, Detail::Outline));
  const MeshParams wheel{{0.24f, 0.64f, 0.64f}, 12, 0, 2, 0};
  EXPECT_FALSE(hasLowDetail("wheel", Detail::Outline));
  EXPECT_EQ(sharedGeneratedMesh("wheel", wheel, error, Detail::Outline),
            sharedGeneratedMesh("wheel", wheel, error, Detail::Low));
  EXPECT_NE(sharedGeneratedMesh("car", {}, error, Detail::Outline), sharedGeneratedMesh("car", {}, error, Detail::Low));
}

class LodTest : public RenderTest {};

TEST_F(LodTest, PicksTheMeshBySizeOnScreenInViewAndShadowAndNeverDropsTheObject) {
  // A wheel's bounds are about 0.48 m in radius: with a 60-degree view it looks 0.02 of the
  // view's height across at about 41 m, the shadow map's switch (four times the size) at 10 m.
  const MeshParams params{{0.24f, 0.64f, 0.64f}, 12, 0, 2, 0};
  std::string error;
  const int64_t full = trianglesOf(*sharedGeneratedMesh("wheel", params, error));
  const int64_t low = trianglesOf(*sharedGeneratedMesh("wheel", params, error, Detail::Low));
  ASSERT_LT(low, full);
  struct Case {
    const char* name;
    float distance, fieldOfView;
    int64_t view, shadow;
  } cases[] = {
      {"near: full in both", 5, 60, full, full},
      {"its shadow small enough, itself not", 20, 60, full, low},
      {"far: low in both", 60, 60, low, low},
      {"far but seen through a narrow view: full", 60, 20, full, low},
      {"farther still", 100, 60, low, low},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Camera& camera = addCamera();
    camera.fieldOfView = c.fieldOfView;
    GameObject* sun = engine_->createObject("Sun");
    sun->setEulerAngles({50, 20, 0});
    sun->addComponent<Light>();
    GameObject* wheel = engine_->createObject("Wheel");
    wheel->setPosition({0, 0, c.distance - 5});
    auto& f = wheel->addComponent<MeshFilter>();
    f.generator = "wheel";
    f.size = params.size;
    f.segments = params.segments;
    f.lodScreenSize = 0.02f;
    wheel->addComponent<MeshRenderer>().setMaterial(unlit({1, 0, 0, 1}));
    renderFrame();
    const RenderStats& s = render_->stats();
    EXPECT_EQ(s.viewTriangles, c.view);
    EXPECT_EQ(s.shadowTriangles, c.shadow);
  }
}

TEST_F(LodTest, ACarDrivenAwayAcrossTheSwitchesIsDrawnInEveryFrame) {
  // A car body's bounds are about 2.5 m in radius: 0.05 of a 60-degree view's height at 87 m,
  // 0.03 at 144 m. Drawn at the game's 1280 x 720, where it is still 8 pixels wide there.
  Camera& camera = addCamera();
  camera.fieldOfView = 60;
  auto target = RenderTexture::create(1280, 720);
  camera.targetTexture = Asset<RenderTexture>{"", target};
  GameObject* car = engine_->createObject("Car");
  auto& f = car->addComponent<MeshFilter>();
  f.generator = "car";
  f.size = {1.8f, 1.45f, 4.5f};
  f.lodScreenSize = 0.05f;
  f.outlineScreenSize = 0.03f;
  auto& r = car->addComponent<MeshRenderer>();
  r.setMaterial(unlit({1, 0, 0, 1}));
  int switches = 0;
  int64_t last = -1;
  int lastCovered = 0;
  std::vector<float> switchedAt;
  for (float z = 70; z < 170; z += 1) {
    SCOPED_TRACE(z);
    car->setPosition({0, -0.5f, z});
    renderFrame();
    const int64_t drawn = render_->stats().viewTriangles;
    EXPECT_GT(drawn, 0) << "the car went missing";
    const Vec3 s = camera.worldToScreenPoint(r.worldBounds().center);
    EXPECT_GT(texturePixel(*target, static_cast<int>(s.x), static_cast<int>(s.y)).r, 200) << "not drawn where it stands";
    // The pixels it covers: a step of a metre shrinks them by 3 to 5% here; a switch that
    // dropped or grew a part would show as a jump.
    const int covered = redPixelsAround(*target, s, 24, 16);
    if (last >= 0 && drawn != last) {
      ++switches;
      switchedAt.push_back(z);
      EXPECT_LT(drawn, last) << "the detail only steps down on the way out";
      EXPECT_NEAR(covered, lastCovered, 2 + 0.08 * lastCovered) << "the outline changed at the switch";
    }
    last = drawn;
    lastCovered = covered;
  }
  EXPECT_EQ(switches, 2) << "one switch to low detail and one to the outline on the way out, no flicker";
  ASSERT_EQ(switchedAt.size(), 2u);
  // Each in the first step where the bounds' sphere looks smaller than the set size (the camera
  // stands at z = -5).
  const Bounds b = r.worldBounds();
  const float ahead = b.center.z - car->position().z + 5;
  const float across = glm::length(b.extents) / std::tan(30 * kDegToRad);
  for (int i = 0; i < 2; ++i) {
    const float want = across / (i == 0 ? 0.05f : 0.03f);
    EXPECT_GE(switchedAt[i] + ahead, want) << "switch " << i;
    EXPECT_LT(switchedAt[i] + ahead, want + 1) << "switch " << i;
  }
}

}  // namespace
}  // namespace nm::test
