/*
 * Gives the GL tests one offscreen context for the whole process and a fresh engine for each test.
 * SetUp fetches the context, registers the render types, sets the content folders and only then
 * builds the engine and its render system on that context. A test then fills the scene through the
 * helpers, renders a frame and reads pixels back to compare them within a tolerance. TearDown
 * drops the engine, shader globals and cached resources, so what carries over between tests is
 * mainly the context.
 */
#include "gl_fixture.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/log.h"
#include "platform/data/asset.h"
#include "platform/render/gl.h"
#include "platform/render/register.h"
#include "platform/render/shader.h"
#include "platform/render/texture.h"

// Mesa keeps a few allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libEGL_mesa\nleak:swrast_dri\nleak:libgallium\nleak:libGLX_mesa\nleak:libLLVM\nleak:llvmpipe\n"
         "leak:dri2\nleak:libglapi\n";
}

namespace nm::test {

GlContext* sharedContext(std::string* why) {
  // Kept for the life of the process: tearing the display down unloads the driver, and the
  // leak checker could then not tell the driver's own allocations from ours.
  static GlContext* ctx = nullptr;
  static std::string error;
  // Kept apart from ctx so that a failed creation is not attempted again: later calls return null
  // with the same stored reason.
  static bool tried = false;
  if (!tried) {
    tried = true;
    // These must be set before the context is created, since the driver reads them while starting.
    // The final 0 keeps a value already in the environment.
    setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    // No rasteriser worker threads: the leak checker at exit cannot stop threads it did not start.
    setenv("LP_NUM_THREADS", "0", 0);
    ctx = createOffscreenContext(160, 120, error).release();
  }
  if (why) *why = error;
  if (ctx) ctx->makeCurrent();
  return ctx;
}

Rgba framePixel(int x, int y) {
  GlContext* c = sharedContext();
  unsigned char px[4] = {};
  glBindFramebuffer(GL_READ_FRAMEBUFFER, c->framebuffer());
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  return {px[0], px[1], px[2], px[3]};
}

Rgba texturePixel(const RenderTexture& t, int x, int y) {
  unsigned char px[4] = {};
  glBindFramebuffer(GL_READ_FRAMEBUFFER, t.framebuffer());
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  return {px[0], px[1], px[2], px[3]};
}

// Reading as GL_FLOAT keeps values above 1 and fractions finer than 1/255, which the byte read in
// texturePixel would lose.
Vec4 textureValue(const RenderTexture& t, int x, int y) {
  float px[4] = {};
  glBindFramebuffer(GL_READ_FRAMEBUFFER, t.framebuffer());
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, px);
  return {px[0], px[1], px[2], px[3]};
}

// Alpha is not compared. The limit is inclusive and per channel: with a tolerance of 12, a red of
// 243 matches 255 and 242 does not.
bool near(Rgba p, Rgba w, int tol) {
  return std::abs(p.r - w.r) <= tol && std::abs(p.g - w.g) <= tol && std::abs(p.b - w.b) <= tol;
}

void RenderTest::SetUp() {
  std::string why;
  gl_ = sharedContext(&why);
  // rfind from position 0 is a prefix test. Only a missing display skips the test; any other
  // failure to get a context fails it.
  if (!gl_ && why.rfind("no EGL display", 0) == 0)
    GTEST_SKIP() << "no EGL display could be made, so GL tests cannot run: " << why;
  ASSERT_TRUE(gl_) << "the offscreen GL context failed: " << why;
  setLogToStderr(false);
  clearLog();
  registerRenderTypes();
  Resources::setContentDir(NEARMISS_CONTENT_DIR);
  Resources::addContentDir(std::string(NEARMISS_TEST_FIXTURES) + "/render");
  engine_ = std::make_unique<Engine>();
  render_ = addRenderSystem(*engine_, *gl_);
  render_->setQualityTable({RenderQuality{}});
}

void RenderTest::TearDown() {
  // The engine goes first, while the globals and cached resources its objects may use still exist.
  // After a skipped SetUp it is null and the reset does nothing.
  engine_.reset();
  ShaderGlobals::clear();
  Resources::clearCache();
  setLogToStderr(true);
}

Camera& RenderTest::addCamera(const std::string& name, Color background) {
  GameObject* o = engine_->createObject(name);
  o->setPosition({0, 0, -5});
  auto& c = o->addComponent<Camera>();
  c.clearFlags = ClearFlags::SolidColor;
  c.backgroundColor = background;
  c.fieldOfView = 40;
  return c;
}

std::shared_ptr<Material> RenderTest::unlit(Color c) {
  std::string e;
  auto shader = Resources::load<Shader>("shaders/unlit", e);
  EXPECT_TRUE(shader) << e;
  auto m = std::make_shared<Material>(shader);
  m->setColor("_Color", c);
  return m;
}

std::shared_ptr<Material> RenderTest::cubeProbe(std::shared_ptr<CubeRenderTexture> cube) {
  std::string e;
  auto shader = Shader::compile(R"(
@pass 0
@vertex
layout(location = 0) in vec3 a_position;
uniform mat4 nm_MVP;
void main() { gl_Position = nm_MVP * vec4(a_position, 1.0); }
@fragment
uniform samplerCube _Cube;
uniform vec4 _Dir;
out vec4 o_color;
void main() { o_color = texture(_Cube, _Dir.xyz); }
)", "cube probe", e);
  EXPECT_TRUE(shader) << e;
  if (!shader) return nullptr;
  auto m = std::make_shared<Material>(shader);
  m->setTexture("_Cube", std::move(cube));
  return m;
}

MeshRenderer& RenderTest::addBox(const std::string& name, Vec3 position, Color color, int layer) {
  GameObject* o = engine_->createObject(name);
  o->setPosition(position);
  o->setLayer(layer);
  auto& f = o->addComponent<MeshFilter>();
  f.generator = "box";
  auto& r = o->addComponent<MeshRenderer>();
  // Each box gets its own material, so recolouring one leaves the others alone.
  r.setMaterial(unlit(color));
  return r;
}

}  // namespace nm::test
