// A scene far down the road draws as it does at the start: the same lit ground, the same thin
// marking lying a centimetre above it, the same shadow.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "gl_fixture.h"
#include "platform/render/gl.h"
#include "platform/render/screenshot.h"

namespace nm::test {
namespace {

std::vector<unsigned char> readFrame(GlContext& gl) {
  std::vector<unsigned char> px(static_cast<size_t>(gl.width() * gl.height() * 4));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.framebuffer());
  glReadPixels(0, 0, gl.width(), gl.height(), GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return px;
}

TEST_F(RenderTest, ThreeHundredKilometresOutTheSceneDrawsAsAtTheOrigin) {
  // Everything hangs under one object, moved along the road between the two pictures.
  GameObject* world = engine_->createObject("World");
  auto& cam = addCamera("Camera", {0.4f, 0.6f, 0.9f, 1});
  cam.gameObject().setParent(world);
  cam.gameObject().setPosition({0, 1.2f, -4});
  cam.gameObject().lookAt({0, 0, 6});
  cam.farClipPlane = 1000;  // as on the road
  cam.nearClipPlane = 0.1f;
  std::string e;
  auto white = Resources::load<Material>("materials/white", e);
  ASSERT_TRUE(white) << e;
  auto shape = [&](const char* name, const char* gen, Vec3 at, Vec3 size, std::shared_ptr<Material> m) {
    GameObject* o = engine_->createObject(name, world);
    o->setPosition(at);
    auto& f = o->addComponent<MeshFilter>();
    f.generator = gen;
    f.size = size;
    o->addComponent<MeshRenderer>().setMaterial(std::move(m));
  };
  shape("Ground", "plane", {0, 0, 10}, {20, 1, 40}, white);
  // Painted dashes a few millimetres above the ground, and a lamp a centimetre proud of a block's
  // face: a float holds 3 cm steps at 300 km, so either sinks into its surface unless the GPU
  // works near the camera.
  for (int k = 0; k < 8; ++k)
    shape("Dash", "box", {-0.6f, 0.004f, 1.37f + 2.9f * k}, {0.15f, 0.004f, 1.3f}, unlit({1, 0, 0, 1}));
  shape("Block", "box", {1.2f, 0.5f, 4}, Vec3(1), white);
  shape("Lamp", "box", {1.2f, 0.5f, 3.495f}, {0.6f, 0.3f, 0.01f}, unlit({1, 0, 0, 1}));
  GameObject* sun = engine_->createObject("Sun", world);
  sun->setEulerAngles({50, -30, 0});
  sun->addComponent<Light>().shadowStrength = 0.8f;

  renderFrame();
  const std::vector<unsigned char> home = readFrame(*gl_);
  world->setPosition({0, 0, 300000});
  renderFrame();
  const std::vector<unsigned char> away = readFrame(*gl_);
  if (std::getenv("NEARMISS_DEBUG_SHOTS")) writeScreenshot(*gl_, "/tmp/far_away.png");
  ASSERT_EQ(home.size(), away.size());

  size_t differ = 0, red = 0;
  for (size_t i = 0; i < home.size(); i += 4) {
    int d = 0;
    for (size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(int(home[i + c]) - int(away[i + c])));
    differ += d > 24 ? 1 : 0;
    red += home[i] > 200 && home[i + 1] < 60 ? 1 : 0;
  }
  const size_t pixels = home.size() / 4;
  EXPECT_GT(red, pixels / 200) << "the dashes and the lamp show at the origin";
  EXPECT_LT(differ, pixels / 200) << differ << " of " << pixels << " pixels differ";
}

}  // namespace
}  // namespace nm::test
