// Cameras drawing small scenes offscreen, checked by pixel.
#include <glm/gtc/matrix_transform.hpp>

#include "gl_fixture.h"
#include "platform/render/graphics.h"
#include "platform/render/particle_system.h"
#include "platform/render/screenshot.h"
#include "platform/render/shader.h"
#include "platform/render/texture.h"

namespace nm::test {
namespace {

constexpr Rgba kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255};

TEST_F(RenderTest, BoxInFrontOfCameraIsRedAtTheCentreAndClearColourAtTheCorner) {
  addCamera();
  addBox("Box", {0, 0, 0}, {1, 0, 0, 1});
  renderFrame();
  EXPECT_TRUE(near(framePixel(80, 60), kRed));
  EXPECT_TRUE(near(framePixel(2, 2), kBlue));
  EXPECT_GE(render_->stats().drawCalls, 1);
  EXPECT_EQ(render_->stats().triangles, 12);
}

TEST_F(RenderTest, DisabledRendererOrInactiveObjectLeavesTheClearColour) {
  addCamera();
  auto& box = addBox("Box", {0, 0, 0}, {1, 0, 0, 1});
  box.setEnabled(false);
  renderFrame();
  EXPECT_TRUE(near(framePixel(80, 60), kBlue));
  box.setEnabled(true);
  box.gameObject().setActive(false);
  renderFrame();
  EXPECT_TRUE(near(framePixel(80, 60), kBlue));
  box.gameObject().setActive(true);
  renderFrame();
  EXPECT_TRUE(near(framePixel(80, 60), kRed));
}

TEST_F(RenderTest, ViewportRectanglesConfineTheCameraAndDepthOrdersCameras) {
  // A full-screen blue camera, then a green one in a pixel rectangle drawn after it (higher
  // depth), then one in a normalised rectangle cut by the right edge.
  auto& back = addCamera("Back", {0, 0, 1, 1});
  back.depth = 0;
  auto& map = addCamera("Map", {0, 1, 0, 1});
  map.depth = 1;
  map.setPixelRect({20, 10, 40, 30});  // 160 x 120 frame
  auto& edge = addCamera("Edge", {1, 0, 0, 1});
  edge.depth = 2;
  edge.rect = {0.8f, 0.5f, 0.5f, 0.5f};
  renderFrame();
  struct Case {
    int x, y;
    Rgba want;
  } cases[] = {{21, 11, kGreen}, {58, 38, kGreen}, {61, 41, kBlue}, {19, 9, kBlue},
               {150, 100, kRed}, {159, 119, kRed}, {127, 59, kBlue}, {100, 100, kBlue}};
  for (const auto& c : cases) {
    SCOPED_TRACE("pixel " + std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_TRUE(near(framePixel(c.x, c.y), c.want));
  }
  const Rect px = map.pixelRect();
  EXPECT_FLOAT_EQ(px.x, 20);
  EXPECT_FLOAT_EQ(px.width, 40);
  // Clipped at the right edge: from 128 to 160.
  EXPECT_FLOAT_EQ(edge.pixelRect().width, 32);
}

TEST_F(RenderTest, CullingMaskDrawsOnlyTheLayersItNames) {
  auto& cam = addCamera();
  addBox("Left", {-1.2f, 0, 0}, {1, 0, 0, 1}, 0);
  addBox("Right", {1.2f, 0, 0}, {0, 1, 0, 1}, 8);
  struct Case {
    int mask;
    bool left, right;
  } cases[] = {{-1, true, true}, {1 << 0, true, false}, {1 << 8, false, true}, {0, false, false}};
  const Vec3 l = cam.worldToScreenPoint({-1.2f, 0, 0}), r = cam.worldToScreenPoint({1.2f, 0, 0});
  for (const auto& c : cases) {
    SCOPED_TRACE("mask " + std::to_string(c.mask));
    cam.cullingMask = c.mask;
    renderFrame();
    EXPECT_EQ(near(framePixel(static_cast<int>(l.x), static_cast<int>(l.y)), kRed), c.left);
    EXPECT_EQ(near(framePixel(static_cast<int>(r.x), static_cast<int>(r.y)), kGreen), c.right);
  }
}

TEST_F(RenderTest, ClearModesAndTargetTexture) {
  auto& cam = addCamera();
  auto rt = RenderTexture::create(32, 32, 24);
  cam.setTargetTexture(rt);
  addBox("Box", {0, 0, 0}, {1, 0, 0, 1});
  renderFrame();
  EXPECT_TRUE(near(texturePixel(*rt, 16, 16), kRed));
  EXPECT_TRUE(near(texturePixel(*rt, 0, 0), kBlue));
  // "Nothing" keeps the old picture where the box is gone; "depth only" too.
  engine_->find("Box")->setActive(false);
  cam.clearFlags = ClearFlags::Nothing;
  renderFrame();
  EXPECT_TRUE(near(texturePixel(*rt, 16, 16), kRed));
  cam.clearFlags = ClearFlags::Depth;
  renderFrame();
  EXPECT_TRUE(near(texturePixel(*rt, 16, 16), kRed));
  cam.clearFlags = ClearFlags::SolidColor;
  renderFrame();
  EXPECT_TRUE(near(texturePixel(*rt, 16, 16), kBlue));
}

TEST_F(RenderTest, DisabledCameraRendersOnlyWhenAsked) {
  auto& cam = addCamera();
  auto rt = RenderTexture::create(16, 16, 24);
  cam.setTargetTexture(rt);
  cam.setEnabled(false);
  addBox("Box", {0, 0, 0}, {1, 0, 0, 1});
  // Fill with green first, so a render that did not happen shows.
  cam.backgroundColor = {0, 1, 0, 1};
  cam.render();
  EXPECT_TRUE(near(texturePixel(*rt, 0, 0), kGreen));
  cam.backgroundColor = {0, 0, 1, 1};
  renderFrame();
  EXPECT_TRUE(near(texturePixel(*rt, 0, 0), kGreen));
  cam.render();
  EXPECT_TRUE(near(texturePixel(*rt, 0, 0), kBlue));
  EXPECT_TRUE(near(texturePixel(*rt, 8, 8), kRed));
}

// Six coloured boxes around a camera: each cube face must hold the box in its direction, the
// way GL samples cube maps with world directions.
TEST_F(RenderTest, RenderToCubemapPutsEachDirectionInItsFace) {
  auto& cam = addCamera();
  cam.gameObject().setPosition({0, 0, 0});
  const Vec3 dirs[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  const Color colors[6] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}};
  for (int i = 0; i < 6; ++i) addBox("B" + std::to_string(i), dirs[i] * 3.0f, colors[i]);
  // And a marker up and to +x of the +z face, to check the face is not mirrored.
  addBox("Marker", {2.5f, 2.5f, 3}, {1, 1, 1, 1});
  auto cube = CubeRenderTexture::create(32, 24);
  cam.backgroundColor = {0, 0, 0, 1};
  ASSERT_TRUE(cam.renderToCubemap(*cube, 63));
  // Sample the cube with world directions through a material and a blit.
  auto probePtr = cubeProbe(cube);
  ASSERT_TRUE(probePtr);
  Material& probe = *probePtr;
  auto out = RenderTexture::create(4, 4, 0);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE("face " + std::to_string(i));
    probe.setVector("_Dir", Vec4(dirs[i], 0));
    Graphics::blit(nullptr, out.get(), &probe, 0);
    const Color c = colors[i];
    EXPECT_TRUE(near(texturePixel(*out, 1, 1), {int(c.r * 255), int(c.g * 255), int(c.b * 255), 255}));
  }
  probe.setVector("_Dir", Vec4(glm::normalize(Vec3(2.5f, 2.5f, 3)), 0));
  Graphics::blit(nullptr, out.get(), &probe, 0);
  EXPECT_TRUE(near(texturePixel(*out, 1, 1), {255, 255, 255, 255}));
}

TEST_F(RenderTest, ParticleSystemEmitsAndDrawsBillboards) {
  addCamera("Camera", {0, 0, 0, 1});
  GameObject* o = engine_->createObject("Sparks");
  auto& ps = o->addComponent<ParticleSystem>();
  ps.emissionRate = 120;
  ps.lifetime = 1;
  ps.startSpeed = 0;
  ps.startSize = ps.endSize = 1.5f;
  ps.startColor = ps.endColor = {1, 1, 1, 1};
  ps.additive = true;
  ps.play();
  for (int i = 0; i < 10; ++i) renderFrame();
  EXPECT_NEAR(ps.particleCount(), 20, 2);
  const Rgba c = framePixel(80, 60);
  EXPECT_GT(c.r, 100);
  // After stop, the living particles finish and the picture clears.
  ps.stop();
  for (int i = 0; i < 70; ++i) renderFrame();
  EXPECT_EQ(ps.particleCount(), 0);
  EXPECT_TRUE(near(framePixel(80, 60), {0, 0, 0, 255}));
}

TEST_F(RenderTest, SunCastsShadowOnTheGroundWhenQualityAllows) {
  auto& cam = addCamera("Camera", {0, 0, 0.5f, 1});
  cam.gameObject().setPosition({0, 6, -6});
  cam.gameObject().lookAt({0, 0, 0});
  GameObject* ground = engine_->createObject("Ground");
  auto& f = ground->addComponent<MeshFilter>();
  f.generator = "plane";
  f.size = {20, 1, 20};
  f.segments = 2;
  std::string e;
  auto standard = Resources::load<Material>("materials/white", e);
  ASSERT_TRUE(standard) << e;
  auto& groundRenderer = ground->addComponent<MeshRenderer>();
  groundRenderer.setMaterial(standard);
  GameObject* blocker = engine_->createObject("Blocker");
  blocker->setPosition({0, 1.5f, 0});
  blocker->addComponent<MeshFilter>().generator = "box";
  blocker->addComponent<MeshRenderer>().setMaterial(standard);
  GameObject* sunObj = engine_->createObject("Sun");
  sunObj->setEulerAngles({90, 0, 0});  // straight down
  auto& sun = sunObj->addComponent<Light>();
  sun.shadowStrength = 1;
  // A point of the ground under the box, seen past its edge.
  const Vec3 under = cam.worldToScreenPoint({0.0f, 0, 0.45f});
  const Vec3 open = cam.worldToScreenPoint({3.0f, 0, 0.45f});
  RenderQuality soft, tent, none;
  none.shadows = false;
  tent.softShadows = false;
  render_->setQualityTable({none, tent, soft});
  struct Case {
    int level;
    bool receives;
    bool darker;
  } cases[] = {{2, true, true}, {1, true, true}, {0, true, false}, {2, false, false}, {1, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("quality " + std::to_string(c.level) + (c.receives ? "" : ", the ground takes no shadows"));
    render_->onQualityChanged(c.level);
    groundRenderer.receiveShadows = c.receives;
    renderFrame();
    // Hidden point: covered by the box from this camera? Use a point beside the box in shadow
    // only from straight above: x within the box's half width, z just behind it.
    if (std::getenv("NEARMISS_DEBUG_SHOTS")) writeScreenshot(*gl_, "/tmp/shadow" + std::to_string(c.level) + ".png");
    const Rgba a = framePixel(static_cast<int>(under.x), static_cast<int>(under.y));
    const Rgba b = framePixel(static_cast<int>(open.x), static_cast<int>(open.y));
    EXPECT_EQ(a.r + 40 < b.r, c.darker) << a.r << " vs " << b.r;
  }
}

TEST_F(RenderTest, TheShadowPassDrawsOnlyCastersInsideTheSunsBox) {
  // The sun straight down: its box is the square of half the shadow distance around the focus,
  // 0.8 of that ahead of the camera, and casters a little farther still are within reach.
  addCamera();
  RenderQuality q;
  q.shadowDistance = 120;
  render_->setQualityTable({q});
  GameObject* sunObj = engine_->createObject("Sun");
  sunObj->setEulerAngles({90, 0, 0});
  sunObj->addComponent<Light>();
  const Vec3 focus{0, 0, -5 + 60 * 0.8f};
  struct Case {
    float side;  // metres beside the focus
    int draws;
  } cases[] = {{0, 1}, {58, 1}, {62, 0}, {80, 0}, {150, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("a caster " + std::to_string(c.side) + " m beside the focus");
    auto& box = addBox("Caster", focus + Vec3(c.side, 0, 0), {1, 0, 0, 1});
    renderFrame();
    EXPECT_EQ(render_->stats().shadowDraws, c.draws);
    engine_->destroy(&box.gameObject());
    renderFrame();
  }
}

}  // namespace
}  // namespace nm::test
