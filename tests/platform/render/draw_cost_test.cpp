// What the scene pass does to spend less per pixel without changing the picture: opaque
// geometry drawn nearest first, and the bloom's full-size passes reading the texel under each
// pixel.
#include <cmath>
#include <cstdlib>

#include "gl_fixture.h"
#include "platform/render/graphics.h"
#include "platform/render/screenshot.h"
#include "platform/render/shader.h"

namespace nm::test {
namespace {

// An opaque material that ignores depth and faces, so the last draw over a pixel is the one
// that shows.
std::shared_ptr<Material> lastDrawWins(Color c) {
  std::string e;
  auto shader = Shader::compile(R"(
@property _Color color 1 1 1 1
@pass 0
@cull off
@ztest always
@zwrite off
@vertex
layout(location = 0) in vec3 a_position;
uniform mat4 nm_Model;
uniform mat4 nm_ViewProj;
void main() { gl_Position = nm_ViewProj * nm_Model * vec4(a_position, 1.0); }
@fragment
uniform vec4 _Color;
out vec4 o_color;
void main() { o_color = _Color; }
)",
                                "last draw wins", e);
  EXPECT_TRUE(shader) << e;
  auto m = std::make_shared<Material>(shader);
  m->setColor("_Color", c);
  return m;
}

class DrawOrderTest : public RenderTest {
 protected:
  void add(const char* name, Vec3 at, float size, Color c) {
    GameObject* o = engine_->createObject(name);
    o->setPosition(at);
    auto& f = o->addComponent<MeshFilter>();
    f.generator = "box";
    f.size = Vec3(size);
    o->addComponent<MeshRenderer>().setMaterial(lastDrawWins(c));
  }
};

TEST_F(DrawOrderTest, OpaqueGeometryIsDrawnNearestFirstWhateverItsOrderInTheScene) {
  struct Body {
    const char* name;
    float z, size;
    Color color;
  };
  // The camera sits at z = -5 looking along +z. "Nearest" is to the body's bounds: the huge box
  // is centred far off but reaches round the camera, so it is the nearest of all.
  const Body nearBox{"near", 0, 1, {1, 0, 0, 1}}, farBox{"far", 12, 8, {0, 0, 1, 1}};
  const Body hugeBox{"huge", 40, 120, {0, 1, 0, 1}};
  struct Case {
    const char* name;
    std::vector<Body> scene;  // in the order the scene holds them
    Rgba centre;              // the colour of the body drawn last
  } cases[] = {
      {"near then far", {nearBox, farBox}, {0, 0, 255, 255}},
      {"far then near", {farBox, nearBox}, {0, 0, 255, 255}},
      {"a huge box round the camera goes first", {nearBox, hugeBox}, {255, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    addCamera("Camera", {0, 0, 0, 1});
    for (const Body& b : c.scene) add(b.name, {0, 0, b.z}, b.size, b.color);
    renderFrame();
    const Rgba p = framePixel(gl_->width() / 2, gl_->height() / 2);
    EXPECT_TRUE(near(p, c.centre)) << p.r << " " << p.g << " " << p.b;
  }
}

TEST_F(RenderTest, BloomFullSizePassesKeepEveryPixelWhereItWas) {
  std::string e;
  auto bloom = Resources::load<Shader>("shaders/hdrbloom", e);
  ASSERT_TRUE(bloom) << e;
  auto pattern = Shader::compile(R"(
@pass 0
@vertex
layout(location = 0) in vec3 a_position;
uniform mat4 nm_MVP;
void main() { gl_Position = nm_MVP * vec4(a_position, 1.0); }
@fragment
out vec4 o_color;
void main() {
  vec2 p = floor(gl_FragCoord.xy);
  o_color = vec4(mod(p.x, 2.0), mod(p.y, 3.0) * 0.5, p.x / 64.0, 1.0);
}
)",
                                 "pattern", e);
  ASSERT_TRUE(pattern) << e;
  Material fill(pattern), effect(bloom);
  // Odd sizes: a texel mapping that is off by one, or rounds the wrong way at an edge, shows.
  auto t = RenderTexture::create(37, 23, 0, TextureFormat::RGBAHalf);
  Graphics::blit(nullptr, t.get(), &fill, 0);
  Graphics::blit(t.get(), t.get(), &effect, 11);  // the clean-up pass, in place
  const int xs[] = {0, 1, 2, 17, 35, 36}, ys[] = {0, 1, 2, 11, 21, 22};
  for (int y : ys)
    for (int x : xs) {
      SCOPED_TRACE("pixel " + std::to_string(x) + ", " + std::to_string(y));
      const Vec4 v = textureValue(*t, x, y);
      EXPECT_NEAR(v.x, std::fmod(x, 2.0f), 1e-3f);
      EXPECT_NEAR(v.y, std::fmod(y, 3.0f) * 0.5f, 1e-3f);
      EXPECT_NEAR(v.z, x / 64.0f, 2e-3f);
    }
}

// A standard material left on the default white texture draws with the variant that skips
// the read, and looks as it did; one given a texture still shows it.
TEST_F(RenderTest, AWhiteMainTexSkipsItsReadAndATextureStillShows) {
  addCamera("Camera", {0, 0, 0, 1});
  std::string e;
  auto white = Resources::load<Material>("materials/white", e);
  ASSERT_TRUE(white) << e;
  ASSERT_TRUE(white->shader()->hasPlainMainTex());
  auto plain = std::make_shared<Material>(white->shader());
  plain->setColor("_Color", {0.9f, 0.1f, 0.1f, 1});
  auto whiteSet = std::make_shared<Material>(white->shader());
  whiteSet->setColor("_Color", {0.9f, 0.1f, 0.1f, 1});
  whiteSet->setTexture("_MainTex", defaultTexture("white"));
  auto textured = std::make_shared<Material>(white->shader());
  textured->setColor("_Color", {1, 1, 1, 1});
  textured->setTexture("_MainTex", Texture2D::solid({0.1f, 0.9f, 0.1f, 1}));
  EXPECT_TRUE(plain->plainMainTex());
  EXPECT_TRUE(whiteSet->plainMainTex());
  EXPECT_FALSE(textured->plainMainTex());
  EXPECT_NE(white->shader()->pass(0, true), white->shader()->pass(0, false));

  addBox("Left", {-1.2f, 0, 0}, {1, 1, 1, 1}).setMaterial(plain);
  addBox("Right", {1.2f, 0, 0}, {1, 1, 1, 1}).setMaterial(textured);
  GameObject* sun = engine_->createObject("Sun");
  sun->setEulerAngles({30, 20, 0});
  sun->addComponent<Light>();
  renderFrame();
  if (std::getenv("NEARMISS_DEBUG_SHOTS")) writeScreenshot(*gl_, "/tmp/maintex.png");
  const int w = gl_->width(), h = gl_->height();
  const Rgba left = framePixel(w * 23 / 100, h / 2), right = framePixel(w * 3 / 4, h / 2);
  EXPECT_GT(left.r, 2 * left.g) << "the plain box keeps its red";
  EXPECT_GT(right.g, 2 * right.r) << "the textured box shows its green texture";
}

}  // namespace
}  // namespace nm::test
