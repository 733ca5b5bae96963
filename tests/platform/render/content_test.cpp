// Shader and material files, render textures and glTF models from content, with their errors;
// and a whole fixture scene rendered and compared with its reference picture.
#include <fstream>

#include <stb_image.h>

#include "gl_fixture.h"
#include "platform/core/log.h"
#include "platform/data/content.h"
#include "platform/render/mesh.h"
#include "platform/render/screenshot.h"
#include "platform/render/shader.h"
#include "platform/render/texture.h"

namespace nm::test {
namespace {

TEST_F(RenderTest, ShaderFileErrorsNameTheLineAndTheProblem) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"@pass 0\n@vertex\nvoid main(){ gl_Position = vec4(0); }\n", "needs both @vertex and @fragment"},
      {"@vertex\n", "line 1: @vertex outside a @pass"},
      {"@pass x\n", "line 1: @pass needs a number"},
      {"@pass 0\n@blend sometimes\n", "line 2: @blend takes"},
      {"@property _A colour 1\n", "unknown kind \"colour\""},
      {"@pass 0\n@vertex\n@include nowhere.glsl\n@fragment\nout vec4 c; void main(){c=vec4(1);}\n",
       "cannot include \"nowhere.glsl\""},
      {"@pass 0\n@vertex\nvoid main(){ gl_Position = vec4(0); }\n@fragment\nout vec4 c;\nvoid main(){ c = oops; }\n",
       "pass 0, fragment stage"},
      {"@pass 1\n@pass 1\n", "pass 1 appears twice"},
      {"", "has no @pass"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    auto s = Shader::compile(c.text, "test.shader", error, contentIncludes());
    EXPECT_FALSE(s);
    EXPECT_NE(error.find("test.shader"), std::string::npos) << error;
    // Looks for a fragment rather than the whole message, since the wording of GLSL compile errors
    // differs between drivers.
    EXPECT_NE(error.find(c.want), std::string::npos) << error;
  }
}

TEST_F(RenderTest, ContentShadersCompileWithTheirNumberedPasses) {
  struct Case {
    const char* path;
    int passes;
  } cases[] = {{"shaders/standard", 1}, {"shaders/unlit", 2}, {"shaders/carpaint", 1}, {"shaders/selfillum", 1},
               {"shaders/passes", 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string e;
    auto s = Resources::load<Shader>(c.path, e);
    ASSERT_TRUE(s) << e;
    EXPECT_EQ(s->passCount(), c.passes);
    // Passes are numbered from 0, so a shader with 10 has its last at 9. This ties the count to
    // the numbers by which passes are looked up.
    EXPECT_TRUE(s->pass(c.passes - 1));
  }
  std::string e;
  auto paint = Resources::load<Shader>("shaders/carpaint", e);
  Material m(paint);
  EXPECT_TRUE(m.hasProperty("_Color"));
  EXPECT_TRUE(m.hasProperty("_BackColor"));
  EXPECT_TRUE(m.hasProperty("_Cube"));
  // A material reads the shader's default until it sets its own value, and shares it with
  // every renderer that holds it.
  EXPECT_FLOAT_EQ(m.getColor("_Color").r, 0.8f);
  m.setColor("_Color", {0.1f, 0.2f, 0.3f, 1});
  EXPECT_FLOAT_EQ(m.getColor("_Color").g, 0.2f);
  auto illum = Resources::load<Shader>("shaders/selfillum", e);
  Material lamp(illum);
  EXPECT_TRUE(lamp.hasProperty("_IllumAmount"));
  EXPECT_TRUE(lamp.hasProperty("_IllumColor"));
}

// A good file is read back value by value, then each bad one must give no material and name the
// place of its fault. The paths follow the JSON structure: /properties/_Color/1 is an element
// inside the colour's array. A key that isn't known is an error rather than ignored, and so is a
// shader or texture that can't be found. The file that is bad as JSON is matched by its file name
// alone.
TEST_F(RenderTest, MaterialFilesLoadValuesAndReportFaultsByPath) {
  std::string e;
  auto m = Resources::load<Material>("materials/paint", e);
  ASSERT_TRUE(m) << e;
  EXPECT_FLOAT_EQ(m->getColor("_Color").g, 0.5f);
  EXPECT_FLOAT_EQ(m->getColor("_BackColor").r, 1.0f);  // "#ff0000"
  EXPECT_FLOAT_EQ(m->getFloat("_Reflection"), 0.5f);
  EXPECT_EQ(m->renderQueue(), 2100);
  struct Case {
    const char* path;
    const char* want;
  } cases[] = {{"materials/bad_shader", "/shader: missing resource \"shaders/nothing\""},
               {"materials/bad_value", "/properties/_Color/1: expected a number"},
               {"materials/bad_key", "/colour: unknown key"},
               {"materials/bad_json", "bad_json.mat"},
               {"materials/bad_texture", "/properties/_MainTex: missing resource"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // A fresh string for each case, so a message left by the previous one cannot satisfy the
    // search.
    std::string error;
    EXPECT_FALSE(Resources::load<Material>(c.path, error));
    EXPECT_NE(error.find(c.want), std::string::npos) << error;
  }
}

TEST_F(RenderTest, RenderTextureFilesAndGltfModels) {
  std::string e;
  auto rt = Resources::load<RenderTexture>("textures/map", e);
  ASSERT_TRUE(rt) << e;
  EXPECT_EQ(rt->width(), 64);
  EXPECT_EQ(rt->format(), TextureFormat::RGBAHalf);
  EXPECT_FALSE(Resources::load<RenderTexture>("textures/bad_map", e));
  EXPECT_NE(e.find("/depth: depth bits are 0, 16 or 24"), std::string::npos) << e;

  auto mesh = Resources::load<Mesh>("models/triangle", e);
  ASSERT_TRUE(mesh) << e;
  EXPECT_EQ(mesh->positions.size(), 3u);
  EXPECT_EQ(mesh->triangleCount(), 1u);
  // glTF's +z toward the viewer becomes our -z; the face keeps facing the same way.
  EXPECT_FLOAT_EQ(mesh->positions[2].z, -1.0f);
  // The normal has to be converted along with the positions; if only one of them changed sign, the
  // triangle would be lit from the wrong side.
  EXPECT_LT(mesh->normals[0].z, 0);
  EXPECT_FALSE(Resources::load<Mesh>("models/broken", e));
  EXPECT_NE(e.find("broken.gltf"), std::string::npos) << e;
}

// The fixture scene (a road, cars, trees, a lamp, sun, fog and sky) rendered offscreen must
// match its reference picture: mean channel difference under 2 levels and fewer than 1 % of
// pixels off by more than 24 (room for rounding differences between Mesa builds).
TEST_F(RenderTest, ScreenshotOfFixtureSceneMatchesItsReference) {
  std::string e;
  auto content = JsonContent::open(std::string(NEARMISS_TEST_FIXTURES) + "/render", e);
  ASSERT_TRUE(content) << e;
  // The content directories, the prefab loader and the scene data are all in place before the
  // scene is loaded. The street fixture has its own directory beside the main content.
  Resources::setContentDir(NEARMISS_CONTENT_DIR);
  Resources::addContentDir(std::string(NEARMISS_TEST_FIXTURES) + "/render");
  registerPrefabLoader();
  // The engine gets a plain pointer while the local `content` keeps ownership, which is why the
  // end of the test sets it back to null before `content` is destroyed.
  engine_->setContent(content.get());
  ASSERT_TRUE(engine_->loadSceneNow("street")) << (logLines().empty() ? "" : logLines().back());
  renderFrame();
  renderFrame();
  const std::string out = ::testing::TempDir() + "street.png";
  ASSERT_EQ(writeScreenshot(*gl_, out), "");
  const std::string ref = std::string(NEARMISS_TEST_FIXTURES) + "/render/street_reference.png";
  // Setting the variable to anything, even 0, replaces the reference with the picture just drawn.
  // The comparison below then reads two identical files, so such a run cannot reveal a change. The
  // streams close at the end of this block, which completes the file before it is loaded again.
  if (std::getenv("NEARMISS_UPDATE_REFERENCE")) {
    std::ifstream in(out, std::ios::binary);
    std::ofstream o(ref, std::ios::binary);
    o << in.rdbuf();
  }
  int w1, h1, n1, w2, h2, n2;
  // Asking for 4 channels fixes the stride at 4 bytes a pixel whatever the file holds; n1 and n2
  // receive the files' own channel counts.
  unsigned char* a = stbi_load(out.c_str(), &w1, &h1, &n1, 4);
  unsigned char* b = stbi_load(ref.c_str(), &w2, &h2, &n2, 4);
  ASSERT_TRUE(a);
  ASSERT_TRUE(b) << "no reference picture at " << ref << " (run with NEARMISS_UPDATE_REFERENCE=1)";
  // The loop indexes both pictures with the first one's size, so unequal sizes must end the test
  // here.
  ASSERT_EQ(w1, w2);
  ASSERT_EQ(h1, h2);
  double sum = 0;
  int off = 0;
  for (int i = 0; i < w1 * h1; ++i) {
    int worst = 0;
    // Alpha is left out. A pixel whose channels differ by 10, 30 and 5 adds 45 to the sum, and its
    // worst, 30, counts it once as off.
    for (int c = 0; c < 3; ++c) {
      const int d = std::abs(a[i * 4 + c] - b[i * 4 + c]);
      sum += d;
      worst = std::max(worst, d);
    }
    if (worst > 24) ++off;
  }
  stbi_image_free(a);
  stbi_image_free(b);
  // The two limits catch different faults. A shift of 10 levels over the whole picture leaves no
  // pixel off but gives a mean of 10; a small object gone, say 2 % of the pixels wrong by 60,
  // gives a mean of only 1.2 but breaks the pixel limit.
  EXPECT_LT(sum / (w1 * h1 * 3.0), 2.0);
  EXPECT_LT(off, w1 * h1 / 100);
  engine_->setContent(nullptr);
}

}  // namespace
}  // namespace nm::test
