// Bloom and tone mapping: the pass chain, its sizes and uploaded values through the recording
// device, and the picture through Mesa.
#include <algorithm>
#include <cmath>

#include "gl_fixture.h"
#include "platform/render/device.h"
#include "platform/render/graphics.h"
#include "platform/render/render_recorder.h"
#include "showroom/post_processing.h"

namespace nm::test {
namespace {

class PostProcessingTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    if (IsSkipped()) return;
    std::string e;
    shader_ = Resources::load<Shader>("shaders/hdrbloom", e);
    ASSERT_TRUE(shader_) << e;
  }
  PostProcessing& addEffect(Camera& camera) {
    auto& p = camera.gameObject().addComponent<PostProcessing>();
    p.shader.ptr = shader_;
    return p;
  }
  static float vec(const RenderEvent& e, const std::string& name, int channel) {
    const MaterialValue* v = e.property(name);
    return v ? v->value[channel] : std::nanf("");
  }
  std::shared_ptr<Shader> shader_;
};

struct Step {
  int pass;
  int srcW, srcH;  // 0: drawn without a source
  int dstW, dstH;  // 0: the chain's output
};

TEST_F(PostProcessingTest, FullHdSourceRunsTheChainInOrderWithItsSizes) {
  Camera& camera = addCamera();
  PostProcessing& fx = addEffect(camera);
  auto source = RenderTexture::create(1920, 1080, 0, TextureFormat::RGBAHalf);
  RenderRecorder rec;
  fx.onRenderImage(source.get(), nullptr);
  EXPECT_TRUE(camera.hdr);

  const Step want[] = {
      {12, 0, 0, 1, 1},         {12, 0, 0, 1, 1},          // both adapted luminances start from pass 12
      {11, 1920, 1080, 1920, 1080},                        // in place over the source
      {2, 1920, 1080, 480, 270},                           // down to a quarter
      {1, 480, 270, 64, 64},    {2, 64, 64, 16, 16},      {2, 16, 16, 4, 4}, {3, 4, 4, 1, 1},
      {4, 1, 1, 1, 1},                                     // adaptation
      {6, 480, 270, 482, 272},                             // bright pass
      {7, 482, 272, 482, 272},  {8, 482, 272, 242, 137},   // bloom source
      {7, 242, 137, 242, 137},  {9, 242, 137, 242, 137},  {10, 242, 137, 242, 137},
      {5, 1920, 1080, 0, 0},
  };
  auto blits = rec.blits();
  ASSERT_EQ(blits.size(), std::size(want));
  for (size_t i = 0; i < blits.size(); ++i) {
    SCOPED_TRACE("blit " + std::to_string(i));
    const RenderEvent& e = *blits[i];
    EXPECT_EQ(e.shader, shader_->name());
    EXPECT_EQ(e.pass, want[i].pass);
    EXPECT_EQ(e.sourceWidth, want[i].srcW);
    EXPECT_EQ(e.sourceHeight, want[i].srcH);
    EXPECT_EQ(e.destinationWidth, want[i].dstW);
    EXPECT_EQ(e.destinationHeight, want[i].dstH);
  }
  // The in-place passes really are in place, and the final pass writes the chain's output.
  EXPECT_EQ(blits[2]->source, blits[2]->destination);
  EXPECT_EQ(blits[10]->source, blits[10]->destination);
  EXPECT_EQ(blits.back()->destination, nullptr);

  const RenderEvent& final = *blits.back();
  EXPECT_FLOAT_EQ(final.property("_BloomBlurSizeH")->value.x, 1.0f / 1920);
  EXPECT_FLOAT_EQ(final.property("_BloomBlurSizeV")->value.x, 1.0f / 1080);
}

TEST_F(PostProcessingTest, GaussianUploadsThirteenNormalisedTapsAndZeroSlots) {
  Camera& camera = addCamera();
  PostProcessing& fx = addEffect(camera);
  auto source = RenderTexture::create(1920, 1080, 0, TextureFormat::RGBAHalf);
  RenderRecorder rec;
  fx.onRenderImage(source.get(), nullptr);
  const RenderEvent* blur = nullptr;
  for (const RenderEvent* e : rec.blits())
    if (e->pass == 7) {
      blur = e;
      break;
    }
  ASSERT_TRUE(blur);
  // x from -2 to 2, within it y from -2 to 2, taps with |x| + |y| <= 2.
  const int taps[13][2] = {{-2, 0}, {-1, -1}, {-1, 0}, {-1, 1}, {0, -2}, {0, -1}, {0, 0},
                           {0, 1},  {0, 2},   {1, -1}, {1, 0},  {1, 1},  {2, 0}};
  auto weightOf = [](int x, int y) {
    const int d = std::abs(x) + std::abs(y);
    if (d == 0) return 0.1839f;
    if (d == 2 && (x == 0 || y == 0)) return 0.0249f;
    return d == 1 ? 0.1115f : 0.0676f;
  };
  float total = 0;
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE("slot " + std::to_string(i));
    const std::string w = "avSampleWeights" + std::to_string(i);
    const std::string o = "avSampleOffsets" + std::to_string(i / 2);
    const float ox = vec(*blur, o, i % 2 ? 2 : 0), oy = vec(*blur, o, i % 2 ? 3 : 1);
    for (int c = 0; c < 4; ++c) {
      if (i < 13)
        EXPECT_NEAR(vec(*blur, w, c), weightOf(taps[i][0], taps[i][1]), 5e-5f);
      else
        EXPECT_EQ(vec(*blur, w, c), 0.0f);
    }
    if (i < 13) {
      total += vec(*blur, w, 0);
      EXPECT_FLOAT_EQ(ox, taps[i][0] / 482.0f);  // the bright pass's size
      EXPECT_FLOAT_EQ(oy, taps[i][1] / 272.0f);
    } else {
      EXPECT_EQ(ox, 0.0f);
      EXPECT_EQ(oy, 0.0f);
    }
  }
  EXPECT_NEAR(total, 1.0f, 1e-5f);
}

TEST_F(PostProcessingTest, ScalarsReachTheChainAFrameLateAndTheCompositionAtOnce) {
  Camera& camera = addCamera();
  PostProcessing& fx = addEffect(camera);
  fx.bloomThreshold = 0.7f;
  fx.keyValue = 0.8f;
  auto source = RenderTexture::create(64, 48, 0, TextureFormat::RGBAHalf);
  RenderRecorder rec;
  auto passOf = [&](int pass) {
    for (const RenderEvent* e : rec.blits())
      if (e->pass == pass) return e;
    return static_cast<const RenderEvent*>(nullptr);
  };
  fx.onRenderImage(source.get(), nullptr);
  // First frame: the bright pass runs on the shader's defaults, the composition on this frame's.
  EXPECT_EQ(passOf(6)->property("_BrightPassThreshold"), nullptr);
  const RenderEvent* compose = passOf(5);
  EXPECT_FLOAT_EQ(compose->property("_BrightPassThreshold")->value.x, 0.7f);
  EXPECT_FLOAT_EQ(compose->property("_BrightPassOffset")->value.x, 1.4f);
  EXPECT_FLOAT_EQ(compose->property("_MiddleGray")->value.x, 0.8f);
  EXPECT_EQ(compose->property("_SecondTex")->texture.get(), fx.adaptedLuminance());
  const Texture* adaptedFirst = passOf(4)->destination;

  rec.clear();
  fx.bloomThreshold = 1.5f;
  fx.onRenderImage(source.get(), nullptr);
  EXPECT_FLOAT_EQ(passOf(6)->property("_BrightPassThreshold")->value.x, 0.7f);
  EXPECT_FLOAT_EQ(passOf(5)->property("_BrightPassThreshold")->value.x, 1.5f);
  // The adapted luminances swap roles: last frame's result is this frame's starting point.
  EXPECT_EQ(passOf(4)->source, adaptedFirst);
  EXPECT_NE(passOf(4)->destination, adaptedFirst);
  EXPECT_EQ(passOf(4)->property("_SecondTex")->texture->width(), 1);
}

TEST_F(PostProcessingTest, TexturesKeepTheirFirstSizeUntilDisabled) {
  Camera& camera = addCamera();
  PostProcessing& fx = addEffect(camera);
  auto big = RenderTexture::create(1920, 1080, 0, TextureFormat::RGBAHalf);
  auto small = RenderTexture::create(1280, 720, 0, TextureFormat::RGBAHalf);
  RenderRecorder rec;
  fx.onRenderImage(big.get(), nullptr);
  fx.onRenderImage(small.get(), nullptr);
  EXPECT_EQ(fx.sourceScaledTexture()->width(), 480);
  fx.setEnabled(false);
  EXPECT_EQ(fx.sourceScaledTexture(), nullptr);
  EXPECT_EQ(fx.effectMaterial(), nullptr);
  fx.setEnabled(true);
  fx.onRenderImage(small.get(), nullptr);
  EXPECT_EQ(fx.sourceScaledTexture()->width(), 320);
  EXPECT_EQ(fx.sourceScaledTexture()->height(), 180);
}

TEST_F(PostProcessingTest, WithoutAShaderTheDestinationIsNeverWritten) {
  Camera& camera = addCamera();
  auto& fx = camera.gameObject().addComponent<PostProcessing>();
  auto source = RenderTexture::create(32, 32, 0, TextureFormat::RGBAHalf);
  auto destination = RenderTexture::create(32, 32, 0);
  auto fill = unlit({0, 1, 0, 1});
  Graphics::blit(nullptr, destination.get(), fill.get(), 0);
  {
    RenderRecorder rec(RenderRecorder::Mode::RecordAndDraw);
    fx.onRenderImage(source.get(), destination.get());
    EXPECT_TRUE(rec.blits().empty());
  }
  EXPECT_TRUE(near(texturePixel(*destination, 16, 16), {0, 255, 0, 255}));
}

TEST_F(PostProcessingTest, BelowItsQualityLevelTheEffectCopiesAndLetsGo) {
  Camera& camera = addCamera();
  PostProcessing& fx = addEffect(camera);
  // The engine here has no quality names, so it stays at level 0: the threshold moves instead.
  fx.minQualityLevel = 0;
  auto source = RenderTexture::create(64, 64, 0, TextureFormat::RGBAHalf);
  RenderRecorder rec;
  fx.onRenderImage(source.get(), nullptr);
  EXPECT_TRUE(camera.hdr);
  EXPECT_GT(rec.blits().size(), 2u);

  fx.minQualityLevel = 1;
  fx.update();
  EXPECT_EQ(fx.sourceScaledTexture(), nullptr);
  EXPECT_FALSE(camera.hdr);  // it was the effect that made the camera HDR
  rec.clear();
  fx.onRenderImage(source.get(), nullptr);
  ASSERT_EQ(rec.blits().size(), 1u);
  EXPECT_EQ(rec.blits()[0]->shader, "");  // a plain copy

  // In a frame the camera passes it over and draws straight into its target: no full-size
  // picture is made to be copied.
  {
    RenderRecorder frame(RenderRecorder::Mode::RecordAndDraw);
    renderFrame();
    EXPECT_TRUE(frame.blits().empty());
  }
  EXPECT_TRUE(near(framePixel(80, 60), {0, 0, 255, 255})) << "the camera's background reached the frame";
}

// The camera's picture through Mesa: a small spot far brighter than the rest spreads light
// into its dark surroundings; the same spot with the bloom scaled to nothing does not, and a
// spot of ordinary brightness does not either.
TEST_F(PostProcessingTest, ABrightSpotBlooms) {
  if (!deviceCaps().halfFloatTargets) GTEST_SKIP() << "this driver has no half-float targets";
  struct Case {
    const char* name;
    float brightness;
    float bloomScale;
    bool blooms;
  };
  const Case cases[] = {{"bright spot", 40, 1, true}, {"bloom off", 40, 0, false}, {"ordinary spot", 0.6f, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine_ = std::make_unique<Engine>();
    render_ = addRenderSystem(*engine_, *gl_);
    render_->setQualityTable({RenderQuality{}});
    Camera& camera = addCamera("Camera", {0.02f, 0.02f, 0.02f, 1});
    PostProcessing& fx = addEffect(camera);
    fx.bloomScale = c.bloomScale;
    MeshRenderer& spot = addBox("Spot", {0, 0, 0}, {c.brightness, c.brightness, c.brightness, 1});
    spot.gameObject().setLocalScale({0.25f, 0.25f, 0.25f});
    for (int i = 0; i < 3; ++i) renderFrame();
    const Rgba centre = framePixel(80, 60);
    const Rgba beside = framePixel(80 + 14, 60);  // a little way off the spot's edge
    const Rgba far = framePixel(6, 6);
    EXPECT_GT(centre.r, c.brightness > 1 ? 200 : 110);
    if (c.blooms) {
      EXPECT_GT(beside.r, far.r + 25) << beside.r << " beside, " << far.r << " far";
    } else {
      EXPECT_LE(beside.r, far.r + 6) << beside.r << " beside, " << far.r << " far";
    }
  }
}

}  // namespace
}  // namespace nm::test
