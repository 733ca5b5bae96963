// Passes applied in place and the recording device: a pass that overwrites every pixel trades
// pictures with a temporary, a blending pass reads a copy, and a recorder sees each pass once.
#include "gl_fixture.h"
#include "platform/render/graphics.h"
#include "platform/render/render_recorder.h"
#include "platform/render/shader.h"

namespace nm::test {
namespace {

class InPlaceTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    if (IsSkipped()) return;
    std::string e;
    // 0 fills with _Fill, 1 adds _Fill by blending over what is there, 2 doubles the source.
    auto shader = Shader::compile(R"(
@property _Fill color 0 0 0 1
@common
VARYING vec2 v_uv;
@pass 0
@vertex
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
uniform mat4 nm_MVP;
void main() { v_uv = a_uv; gl_Position = nm_MVP * vec4(a_position, 1.0); }
@fragment
uniform vec4 _Fill;
out vec4 o_color;
void main() { o_color = _Fill; }
@pass 1
@blend additive
@vertex
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
uniform mat4 nm_MVP;
void main() { v_uv = a_uv; gl_Position = nm_MVP * vec4(a_position, 1.0); }
@fragment
uniform vec4 _Fill;
out vec4 o_color;
void main() { o_color = _Fill; }
@pass 2
@vertex
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
uniform mat4 nm_MVP;
void main() { v_uv = a_uv; gl_Position = nm_MVP * vec4(a_position, 1.0); }
@fragment
uniform sampler2D _MainTex;
out vec4 o_color;
void main() { o_color = texture(_MainTex, v_uv) * 2.0; }
)", "in place", e);
    ASSERT_TRUE(shader) << e;
    m_ = std::make_shared<Material>(shader);
  }
  std::shared_ptr<Material> m_;
};

TEST_F(InPlaceTest, OverwritingAndBlendingPassesBothSeeThePictureBeforeThem) {
  auto t = RenderTexture::create(8, 8, 24);
  const unsigned fbo = t->framebuffer();
  m_->setColor("_Fill", {0.25f, 0, 0, 1});
  Graphics::blit(nullptr, t.get(), m_.get(), 0);
  Graphics::blit(t.get(), t.get(), m_.get(), 2);  // doubles: 0.5 red
  m_->setColor("_Fill", {0, 0.25f, 0, 1});
  Graphics::blit(t.get(), t.get(), m_.get(), 1);  // adds green over it
  EXPECT_TRUE(near(texturePixel(*t, 4, 4), {128, 64, 0, 255}, 3));
  // The texture keeps its framebuffer (and so its depth buffer); only the picture moved.
  EXPECT_EQ(t->framebuffer(), fbo);
  EXPECT_EQ(t->depthBits(), 24);
}

TEST_F(InPlaceTest, RecorderSeesEachPassOnceAndCanKeepThemFromTheGpu) {
  auto t = RenderTexture::create(8, 8, 0);
  m_->setColor("_Fill", {0, 0, 1, 1});
  Graphics::blit(nullptr, t.get(), m_.get(), 0);
  {
    RenderRecorder rec;  // record only
    m_->setColor("_Fill", {1, 0, 0, 1});
    Graphics::blit(nullptr, t.get(), m_.get(), 0);
    Graphics::blit(t.get(), t.get(), m_.get(), 2);
    ASSERT_EQ(rec.blits().size(), 2u);
    EXPECT_EQ(rec.blits()[1]->pass, 2);
    EXPECT_EQ(rec.blits()[1]->source, t.get());
    EXPECT_EQ(rec.blits()[1]->destination, t.get());
    EXPECT_EQ(rec.blits()[0]->property("_Fill")->value, Vec4(1, 0, 0, 1));
  }
  EXPECT_TRUE(near(texturePixel(*t, 4, 4), {0, 0, 255, 255}));  // nothing was drawn
  {
    RenderRecorder rec(RenderRecorder::Mode::RecordAndDraw);
    Graphics::blit(nullptr, t.get(), m_.get(), 0);
    EXPECT_EQ(rec.events().size(), 1u);
  }
  EXPECT_TRUE(near(texturePixel(*t, 4, 4), {255, 0, 0, 255}));
}

}  // namespace
}  // namespace nm::test
