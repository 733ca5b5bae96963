// A car seen small draws its wheels inside its body: one mesh with the wheels' triangles in the
// body's trim slot, standing where the wheels stood, drawn with the body's draws alone in the
// view and in the shadow map; nearer, or with the body not drawn, the wheels draw on their own.
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "gl_fixture.h"
#include "platform/core/object.h"
#include "platform/render/gl.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_merge.h"
#include "platform/render/procedural.h"

namespace nm::test {
namespace {

// One triangle per sub-mesh, each at its own height, with normals up.
std::shared_ptr<Mesh> triangles(int slots, bool colored) {
  auto m = std::make_shared<Mesh>();
  for (int s = 0; s < slots; ++s) {
    const float y = static_cast<float>(s);
    const uint32_t first = static_cast<uint32_t>(m->positions.size());
    m->positions.insert(m->positions.end(), {{0, y, 0}, {0, y, 1}, {1, y, 0}});
    m->normals.insert(m->normals.end(), 3, Vec3(0, 1, 0));
    if (colored) m->colors.insert(m->colors.end(), 3, Color{1, 0, 0, 1});
    m->subMeshes.push_back({static_cast<uint32_t>(m->indices.size()), 3});
    m->indices.insert(m->indices.end(), {first, first + 1, first + 2});
  }
  return m;
}

TEST(MeshWithParts, CarriesEachPartIntoItsSlotAndKeepsEveryOtherSlot) {
  auto base = triangles(3, false);
  auto part = triangles(1, true);
  // Turned a quarter about z (its up becomes -x) and moved.
  const Mat4 place = glm::translate(Mat4(1), Vec3(5, 6, 7)) * glm::rotate(Mat4(1), glm::radians(90.0f), Vec3(0, 0, 1));
  struct Case {
    const char* name;
    size_t slot, into;
  } cases[] = {{"first slot", 0, 0}, {"middle slot", 1, 1}, {"past the last: the last", 9, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The placed one tinted (its red halved), the other not.
    auto m = meshWithParts(*base, std::vector<MeshPart>{{part, place, {{0.5f, 2, 1, 1}}}, {part, Mat4(1), {}}}, c.slot);
    ASSERT_EQ(m->subMeshCount(), 3u);
    ASSERT_TRUE(m->validate().empty()) << m->validate();
    for (size_t s = 0; s < 3; ++s) {
      SCOPED_TRACE(s);
      const SubMesh got = m->subMesh(s), had = base->subMesh(s);
      ASSERT_EQ(got.indexCount, had.indexCount + (s == c.into ? 6u : 0u));
      // The slot's own triangles first, unchanged.
      for (uint32_t i = 0; i < had.indexCount; ++i)
        EXPECT_EQ(m->positions[m->indices[got.firstIndex + i]], base->positions[base->indices[had.firstIndex + i]]);
      if (s != c.into) continue;
      // Then the placed part's, then the unplaced one's.
      for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t placed = m->indices[got.firstIndex + had.indexCount + i];
        const uint32_t plain = m->indices[got.firstIndex + had.indexCount + 3 + i];
        const Vec3 want = Vec3(place * Vec4(part->positions[i], 1));
        EXPECT_NEAR(glm::length(m->positions[placed] - want), 0, 1e-5f);
        EXPECT_NEAR(glm::length(m->normals[placed] - Vec3(-1, 0, 0)), 0, 1e-5f);
        EXPECT_EQ(m->positions[plain], part->positions[i]);
        EXPECT_EQ(m->colors[placed].r, 0.5f);
        EXPECT_EQ(m->colors[placed].g, 0);
        EXPECT_EQ(m->colors[plain].r, 1);
      }
    }
    // The base had no colours: its vertices draw white, as before.
    ASSERT_EQ(m->colors.size(), m->positions.size());
    for (size_t v = 0; v < base->positions.size(); ++v) EXPECT_EQ(m->colors[v].g, 1);
  }
}

TEST(MeshWithParts, SharedWhileTheSameSourcesStandInTheSamePlaces) {
  auto base = triangles(3, false);
  auto part = triangles(1, false);
  const Mat4 moved = glm::translate(Mat4(1), Vec3(0, 0, 0.001f));
  auto a = sharedMeshWithParts(base, std::vector<MeshPart>{{part, Mat4(1), {}}}, 1);
  EXPECT_EQ(a, sharedMeshWithParts(base, std::vector<MeshPart>{{part, Mat4(1), {}}}, 1));
  EXPECT_NE(a, sharedMeshWithParts(base, std::vector<MeshPart>{{part, moved, {}}}, 1));
  EXPECT_NE(a, sharedMeshWithParts(base, std::vector<MeshPart>{{part, Mat4(1), {}}}, 2));
  EXPECT_NE(a, sharedMeshWithParts(base, std::vector<MeshPart>{{part, Mat4(1), {}}, {part, moved, {}}}, 1));
  // A source gone: what was built from it is not answered for whatever takes its place.
  const Mesh* before = a.get();
  a.reset();
  part = triangles(2, false);
  auto b = sharedMeshWithParts(base, std::vector<MeshPart>{{part, Mat4(1), {}}}, 1);
  EXPECT_EQ(b->subMesh(1).indexCount, 9u) << (b.get() == before ? "the same address, rebuilt" : "");
}

// A sedan as the traffic templates build it: the body under the root, lowered, and four wheels
// beside it under the root, the whole car turned so that a part's place is more than an offset.
struct TestCar {
  GameObject* root = nullptr;
  MeshFilter* body = nullptr;
  MeshRenderer* bodyRenderer = nullptr;
  std::vector<MeshFilter*> wheels;
  std::vector<MeshRenderer*> wheelRenderers;
};

class CarriedPartsTest : public RenderTest {
 protected:
  static constexpr int kTrimSlot = 2;
  const MeshParams bodyParams{{1.8f, 1.42f, 4.6f}, 16, 0, 2, 0};
  const MeshParams wheelParams{{0.24f, 0.64f, 0.64f}, 12, 0, 2, 0};

  // `trim` is the body's slot-2 colour; `wheel` the wheels' own.
  TestCar addCar(Vec3 at, float yawDegrees, bool carried, float outlineSize, Color trim, Color wheel) {
    TestCar car;
    car.root = engine_->createObject("Car");
    car.root->setPosition(at);
    car.root->setEulerAngles({0, yawDegrees, 0});
    GameObject* body = engine_->createObject("Body");
    body->setParent(car.root, false);
    body->setLocalPosition({0, -0.6f, 0});
    car.body = &body->addComponent<MeshFilter>();
    car.body->generator = "car";
    car.body->size = bodyParams.size;
    car.body->lodScreenSize = std::max(0.05f, outlineSize);
    car.body->outlineScreenSize = outlineSize;
    car.body->carriedPartSlot = kTrimSlot;
    car.bodyRenderer = &body->addComponent<MeshRenderer>();
    car.bodyRenderer->setMaterials({unlit({0, 0, 1, 1}), unlit({0.1f, 0.1f, 0.1f, 1}), unlit(trim),
                                    unlit({1, 1, 0, 1}), unlit({1, 0, 1, 1}), unlit({1, 1, 1, 1})});
    const Vec3 places[4] = {{-0.72f, -0.28f, 1.518f}, {0.72f, -0.28f, 1.518f}, {-0.72f, -0.28f, -1.518f},
                            {0.72f, -0.28f, -1.518f}};
    for (const Vec3& p : places) {
      GameObject* w = engine_->createObject("Wheel");
      w->setParent(car.root, false);
      w->setLocalPosition(p);
      auto& f = w->addComponent<MeshFilter>();
      f.generator = "wheel";
      f.size = wheelParams.size;
      f.segments = wheelParams.segments;
      f.lodScreenSize = std::max(0.02f, outlineSize);  // a forced outline: wheels low on their own too
      auto& r = w->addComponent<MeshRenderer>();
      r.setMaterials({unlit(wheel), unlit(wheel)});
      car.wheels.push_back(&f);
      car.wheelRenderers.push_back(&r);
      if (carried) car.body->carriedParts.push_back(&f);
    }
    return car;
  }

  int64_t triangles(const std::string& generator, const MeshParams& p, Detail d) {
    std::string error;
    auto m = sharedGeneratedMesh(generator, p, error, d);
    EXPECT_TRUE(m) << error;
    return m ? static_cast<int64_t>(m->triangleCount()) : 0;
  }
  int slotsDrawn(const std::string& generator, const MeshParams& p, Detail d) {
    std::string error;
    auto m = sharedGeneratedMesh(generator, p, error, d);
    int n = 0;
    for (size_t s = 0; m && s < m->subMeshCount(); ++s) n += m->subMesh(s).indexCount > 0;
    return n;
  }
};

TEST_F(CarriedPartsTest, WheelsDrawInsideTheOutlineOnlyWhileTheBodyDrawsIt) {
  // The body's sphere is about 2.57 m in radius: 0.05 of a 60-degree view at about 89 m and 0.03
  // at about 148 m, of a 20-degree view at about 505 m; the shadow map switches at four times
  // the size (at about 22 and 37 m). The wheels' 0.02 comes at about 41 m, 10 m in the shadow.
  const int64_t outline = triangles("car", bodyParams, Detail::Outline);
  const int64_t fullBody = triangles("car", bodyParams, Detail::Full);
  const int64_t lowWheel = triangles("wheel", wheelParams, Detail::Low);
  const int64_t fullWheel = triangles("wheel", wheelParams, Detail::Full);
  const int bodySlots = slotsDrawn("car", bodyParams, Detail::Outline);
  ASSERT_EQ(bodySlots, slotsDrawn("car", bodyParams, Detail::Full));
  const int wheelSlots = slotsDrawn("wheel", wheelParams, Detail::Low);
  struct Case {
    const char* name;
    float distance, fieldOfView;
    float carryScreenSize;  // 0: while the outline draws
    int hiddenWheels;  // renderers disabled
    bool bodyHidden;
    int viewDraws;
    int64_t viewTriangles;
    int shadowDraws;
    int64_t shadowTriangles;
  } cases[] = {
      {"near: body and wheels apart everywhere", 15, 60, 0, 0, false, bodySlots + 4 * wheelSlots,
       fullBody + 4 * fullWheel, 5, fullBody + 4 * lowWheel},
      {"the shadow carries the wheels, the view not yet", 60, 60, 0, 0, false, bodySlots + 4 * wheelSlots,
       fullBody + 4 * lowWheel, 1, outline + 4 * lowWheel},
      {"far: the body's draws alone", 200, 60, 0, 0, false, bodySlots, outline + 4 * lowWheel, 1, outline + 4 * lowWheel},
      {"far through a narrow view: apart in the view", 200, 20, 0, 0, false, bodySlots + 4 * wheelSlots,
       fullBody + 4 * lowWheel, 1, outline + 4 * lowWheel},
      {"a hidden wheel stays hidden in the outline", 200, 60, 0, 1, false, bodySlots, outline + 3 * lowWheel, 1,
       outline + 3 * lowWheel},
      {"the body hidden: the wheels draw themselves", 200, 60, 0, 0, true, 4 * wheelSlots, 4 * lowWheel, 4,
       4 * lowWheel},
      {"carried from a larger size: inside the full body", 60, 60, 0.15f, 0, false, bodySlots, fullBody + 4 * lowWheel,
       1, outline + 4 * lowWheel},
      {"carried from a larger size, not yet reached", 15, 60, 0.15f, 0, false, bodySlots + 4 * wheelSlots,
       fullBody + 4 * fullWheel, 1, fullBody + 4 * lowWheel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    RenderQuality quality;
    quality.shadowDistance = 500;  // the far car casts too
    render_->setQualityTable({quality});
    Camera& camera = addCamera();
    camera.fieldOfView = c.fieldOfView;
    camera.farClipPlane = 1000;
    GameObject* sun = engine_->createObject("Sun");
    sun->setEulerAngles({50, 20, 0});
    sun->addComponent<Light>();
    TestCar car = addCar({0, 0, c.distance - 5}, 0, true, 0.03f, {0, 1, 0, 1}, {1, 0, 0, 1});
    car.body->carryScreenSize = c.carryScreenSize;
    for (int i = 0; i < c.hiddenWheels; ++i) car.wheelRenderers[i]->setEnabled(false);
    if (c.bodyHidden) car.bodyRenderer->setEnabled(false);
    // Twice: the first frame takes the parts where they stand, the second draws as every later one.
    renderFrame();
    renderFrame();
    const RenderStats& s = render_->stats();
    EXPECT_EQ(s.viewDraws, c.viewDraws);
    EXPECT_EQ(s.viewTriangles, c.viewTriangles);
    EXPECT_EQ(s.shadowDraws, c.shadowDraws);
    EXPECT_EQ(s.shadowTriangles, c.shadowTriangles);
  }
}

TEST_F(CarriedPartsTest, CopiesOfACarShareOneMeshWhereverTheyStand) {
  // Places worked out through the world would differ in their last bits from copy to copy,
  // and every car on the road would hold a mesh of its own.
  addCamera();
  TestCar a = addCar({0, 0, 5}, 0, true, 0.03f, {0, 1, 0, 1}, {1, 0, 0, 1});
  TestCar b = addCar({123.4f, 7.7f, 9876.5f}, 17, true, 0.03f, {0, 1, 0, 1}, {1, 0, 0, 1});
  // Carried at every level: the outline, the low-detail body and the full one.
  a.body->carryScreenSize = b.body->carryScreenSize = 0.1f;
  for (float size : {0.001f, 0.04f, 0.07f}) {
    SCOPED_TRACE(size);
    Mesh* m = a.body->meshAt(size);
    ASSERT_TRUE(a.body->carries(*a.wheels[0], size));
    EXPECT_EQ(m, b.body->meshAt(size));
  }
}

// The pixels of the car in a target, drawn with its outline whatever its size.
std::vector<unsigned char> pixelsOf(const RenderTexture& t) {
  std::vector<unsigned char> px(static_cast<size_t>(t.width() * t.height() * 4));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, t.framebuffer());
  glReadPixels(0, 0, t.width(), t.height(), GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return px;
}

int pixelsApart(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size(); i += 4)
    n += std::abs(a[i] - b[i]) > 12 || std::abs(a[i + 1] - b[i + 1]) > 12 || std::abs(a[i + 2] - b[i + 2]) > 12;
  return n;
}

TEST_F(CarriedPartsTest, CarriedWheelsStandWhereTheWheelsStood) {
  // Seen large (its outline forced from any size), three-quarters on and from a little above:
  // wheels baked in the wrong place, turned wrong, left out or in the trim's colour would show as
  // a hundred pixels and more. The wheels' material shares the trim's shader: their colour stays.
  const Color trim{0.2f, 0.5f, 0.4f, 1};
  auto picture = [&](bool carried, bool wheels) {
    TearDown();
    SetUp();
    Camera& camera = addCamera();
    camera.fieldOfView = 40;
    camera.gameObject().setPosition({0, 1.5f, -5});
    camera.gameObject().setEulerAngles({10, 0, 0});
    auto target = RenderTexture::create(320, 180);
    camera.targetTexture = Asset<RenderTexture>{"", target};
    TestCar car = addCar({0.5f, 0, 5}, 35, carried, 10.0f, trim, {0.6f, 0.25f, 0.1f, 1});
    if (!wheels)
      for (MeshRenderer* r : car.wheelRenderers) r->setEnabled(false);
    renderFrame();
    renderFrame();
    return pixelsOf(*target);
  };
  const auto apart = picture(false, true);
  const auto carried = picture(true, true);
  const auto bare = picture(false, false);
  EXPECT_GT(pixelsApart(apart, bare), 150) << "the wheels show in the picture";
  EXPECT_LE(pixelsApart(apart, carried), 6) << "the carried wheels stand where the wheels stood, in their colour";
}

}  // namespace
}  // namespace nm::test
