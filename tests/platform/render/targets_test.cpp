// Render textures, blits through numbered passes, half-float targets, image effects and
// immediate quads.
#include "gl_fixture.h"
#include "platform/core/log.h"
#include "platform/render/camera_hooks.h"
#include "platform/render/device.h"
#include "platform/render/graphics.h"
#include "platform/render/shader.h"
#include "platform/render/texture.h"

#include <utility>
#include <vector>

namespace nm::test {
namespace {

class TargetsTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    if (IsSkipped()) return;
    std::string e;
    auto shader = Resources::load<Shader>("shaders/passes", e);
    ASSERT_TRUE(shader) << e;
    passes_ = std::make_shared<Material>(shader);
  }
  std::shared_ptr<Material> passes_;
};

TEST_F(TargetsTest, DeviceCapabilitiesComeFromTheContext) {
  const DeviceCaps& caps = deviceCaps();
  EXPECT_EQ(caps.shaderLevel, 30);  // the tests cap ES at 3.0
  EXPECT_TRUE(caps.renderTextures);
  EXPECT_GT(caps.maxTextureSize, 0);
}

TEST_F(TargetsTest, BlitThroughANumberedPassIntoHalfFloatAndBack) {
  if (!deviceCaps().halfFloatTargets) GTEST_SKIP() << "this driver has no half-float targets";
  auto ldr = RenderTexture::create(8, 8, 0);
  auto hdr = RenderTexture::create(8, 8, 0, TextureFormat::RGBAHalf);
  auto back = RenderTexture::create(8, 8, 0);
  // Fill with 0.5, scale by 4 into half-float: 2.0 survives there, then scale by 0.125 back.
  passes_->setColor("_Fill", {0.5f, 0.5f, 0.5f, 1});
  Graphics::blit(nullptr, ldr.get(), passes_.get(), 5);
  EXPECT_NEAR(texturePixel(*ldr, 3, 3).r, 128, 2);
  Graphics::blit(ldr.get(), hdr.get(), passes_.get(), 3);
  EXPECT_NEAR(textureValue(*hdr, 3, 3).x, 2.0f, 0.02f);
  passes_->setFloat("_Scale", 0.125f);
  Graphics::blit(hdr.get(), back.get(), passes_.get(), 3);
  EXPECT_NEAR(texturePixel(*back, 3, 3).r, 64, 2);
  // The source texture set for the blit does not stay on the material.
  EXPECT_EQ(passes_->getTexture("_MainTex"), nullptr);
}

// Each level is the rounded mean of the texels it covers; an odd side leaves its last texel out.
TEST(MipLevels, EachTexelIsTheMeanOfTheTexelsItCovers) {
  struct Case {
    const char* what;
    int w, h;
    std::vector<unsigned char> red;  // the red channel, row by row (the others follow it)
    int dw, dh;
    std::vector<unsigned char> want;
  } cases[] = {
      {"2 x 2, rounded", 2, 2, {1, 2, 3, 4}, 1, 1, {3}},
      {"4 x 2", 4, 2, {0, 4, 8, 8, 4, 0, 8, 8}, 2, 1, {2, 8}},
      {"odd width", 3, 2, {10, 20, 200, 30, 40, 200}, 1, 1, {25}},
      {"one column", 1, 4, {0, 10, 100, 200}, 1, 2, {5, 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> src;
    for (unsigned char r : c.red) src.insert(src.end(), {r, r, static_cast<unsigned char>(255 - r), 255});
    std::vector<unsigned char> out;
    nextMipLevel(src, c.w, c.h, out);
    ASSERT_EQ(out.size(), static_cast<size_t>(c.dw * c.dh * 4));
    for (size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_EQ(out[i * 4], c.want[i]) << "texel " << i;
      EXPECT_EQ(out[i * 4 + 1], c.want[i]);
      EXPECT_EQ(out[i * 4 + 3], 255);
    }
  }
}

// A mipmapped image drawn far smaller than it is reads its smallest levels: a red and blue checker
// of any size comes out purple (a texture missing a level would read black; level 0 alone, red
// or blue).
TEST_F(TargetsTest, MipmappedImagesShowTheirMeanWhenDrawnSmall) {
  for (auto [w, h] : {std::pair{8, 8}, std::pair{6, 4}, std::pair{5, 3}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    std::vector<unsigned char> px;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool red = (x + y) % 2 == 0;
        px.insert(px.end(), {static_cast<unsigned char>(red ? 255 : 0), 0, static_cast<unsigned char>(red ? 0 : 255), 255});
      }
    auto image = std::make_shared<Texture2D>(w, h, px.data(), true);
    auto dot = RenderTexture::create(1, 1, 0);
    passes_->setTexture("_MainTex", image);
    Graphics::blit(nullptr, dot.get(), passes_.get(), 0);
    EXPECT_TRUE(near(texturePixel(*dot, 0, 0), {128, 0, 128, 255}, 8))
        << texturePixel(*dot, 0, 0).r << " " << texturePixel(*dot, 0, 0).b;
  }
}

TEST_F(TargetsTest, BlitInPlaceGoesThroughATemporary) {
  auto t = RenderTexture::create(8, 8, 0);
  passes_->setColor("_Fill", {0.25f, 0, 0, 1});
  Graphics::blit(nullptr, t.get(), passes_.get(), 5);
  Graphics::blit(t.get(), t.get(), passes_.get(), 7);
  Graphics::blit(t.get(), t.get(), passes_.get(), 7);
  EXPECT_NEAR(texturePixel(*t, 4, 4).r, 191, 3);
}

TEST_F(TargetsTest, MissingPassIsLoggedAndWritesNothing) {
  auto t = RenderTexture::create(4, 4, 0);
  passes_->setColor("_Fill", {0, 1, 0, 1});
  Graphics::blit(nullptr, t.get(), passes_.get(), 5);
  Graphics::blit(nullptr, t.get(), passes_.get(), 4);
  EXPECT_TRUE(near(texturePixel(*t, 1, 1), {0, 255, 0, 255}));
  ASSERT_FALSE(logLines().empty());
  EXPECT_NE(logLines().back().find("no pass 4"), std::string::npos);
}

// An effect that records its call and applies one pass.
struct AddRed : Component, ImageEffect {
  std::shared_ptr<Material> material;
  std::vector<std::string>* calls = nullptr;
  std::string name;
  bool hdrSource = false;
  void onRenderImage(RenderTexture* src, RenderTexture* dst) override {
    calls->push_back(name);
    hdrSource = src->format() == TextureFormat::RGBAHalf;
    Graphics::blit(src, dst, material.get(), 7);
  }
};

TEST_F(TargetsTest, ImageEffectsChainInComponentOrderIntoTheCameraTarget) {
  auto& cam = addCamera("Camera", {0, 0, 0, 1});
  auto rt = RenderTexture::create(16, 16, 24);
  cam.setTargetTexture(rt);
  cam.hdr = true;
  std::vector<std::string> calls;
  for (const char* n : {"first", "second"}) {
    auto& e = cam.gameObject().addComponent<AddRed>();
    e.material = passes_;
    e.calls = &calls;
    e.name = n;
  }
  renderFrame();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  EXPECT_NEAR(texturePixel(*rt, 8, 8).r, 128, 3);
  EXPECT_EQ(cam.gameObject().getComponent<AddRed>()->hdrSource, deviceCaps().halfFloatTargets);
  // Without post effects at this quality the picture is the plain render.
  RenderQuality q;
  q.postEffects = false;
  render_->setQualityTable({q});
  calls.clear();
  renderFrame();
  EXPECT_TRUE(calls.empty());
  EXPECT_NEAR(texturePixel(*rt, 8, 8).r, 0, 2);
}

// Draws one quad in the camera's after-render step with inset texture coordinates.
struct QuadHook : Component, CameraHook {
  std::shared_ptr<Material> material;
  float inset = 0;
  void onPostRender(Camera&) override {
    Immediate::pushMatrix();
    Immediate::loadOrtho();
    Immediate::begin(*material, 9);
    Immediate::color({1, 1, 1, 1});
    const float o = inset;
    Immediate::texCoord({o, o});
    Immediate::vertex({0, 0, 0});
    Immediate::texCoord({o, 1 - o});
    Immediate::vertex({0, 1, 0});
    Immediate::texCoord({1 - o, 1 - o});
    Immediate::vertex({1, 1, 0});
    Immediate::texCoord({1 - o, o});
    Immediate::vertex({1, 0, 0});
    Immediate::end();
    Immediate::popMatrix();
  }
};

TEST_F(TargetsTest, ImmediateQuadTextureCoordinatesSpanTheViewport) {
  auto& cam = addCamera();
  auto rt = RenderTexture::create(64, 64, 24);
  cam.setTargetTexture(rt);
  auto& hook = cam.gameObject().addComponent<QuadHook>();
  hook.material = passes_;
  struct Case {
    float inset;
    int x, y;
    float u, v;
  } cases[] = {{0, 0, 0, 0, 0}, {0, 63, 0, 1, 0}, {0, 0, 63, 0, 1}, {0, 32, 32, 0.5f, 0.5f},
               {0.405f, 0, 0, 0.405f, 0.405f}, {0.405f, 63, 63, 0.595f, 0.595f}};
  for (const auto& c : cases) {
    SCOPED_TRACE("inset " + std::to_string(c.inset) + " pixel " + std::to_string(c.x) + "," + std::to_string(c.y));
    hook.inset = c.inset;
    renderFrame();
    const Rgba p = texturePixel(*rt, c.x, c.y);
    EXPECT_NEAR(p.r, c.u * 255, 6);
    EXPECT_NEAR(p.g, c.v * 255, 6);
  }
}

TEST_F(TargetsTest, ImmediateQuadInACubeFaceReadsTheRightWayRound) {
  // The encode step of a reflection capture draws a picture into a face with an ortho quad;
  // sampling the face with world directions must show the picture's top at the face's top.
  auto& cam = addCamera();
  cam.clearFlags = ClearFlags::Nothing;
  auto& hook = cam.gameObject().addComponent<QuadHook>();
  hook.material = passes_;
  auto cube = CubeRenderTexture::create(16, 24);
  cam.renderToCubemap(*cube, 1 << 4);  // +z
  auto probePtr = cubeProbe(cube);
  ASSERT_TRUE(probePtr);
  Material& probe = *probePtr;
  auto out = RenderTexture::create(2, 2, 0);
  // Up and to the right in the +z view: uv near (1, 1).
  probe.setVector("_Dir", Vec4(0.9f, 0.9f, 1, 0));
  Graphics::blit(nullptr, out.get(), &probe, 0);
  const Rgba p = texturePixel(*out, 0, 0);
  EXPECT_GT(p.r, 200);
  EXPECT_GT(p.g, 200);
}

}  // namespace
}  // namespace nm::test
