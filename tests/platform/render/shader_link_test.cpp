// Shader programs linked when a pass is first asked for: the program bound before stays bound,
// the pass reads its uniforms and state as an at-once link does, and a program that fails to
// link is reported once, by file and pass, instead of failing the load.
#include "gl_fixture.h"
#include "platform/core/log.h"
#include "platform/render/gl.h"
#include "platform/render/shader.h"

namespace nm::test {
namespace {

// Pass 0 draws _Color with alpha blending; pass 1 reads an input its vertex stage never writes:
// each stage compiles alone, but the program does not link.
const char* kTwoPasses = R"(
@property _Color color 0 1 0 1
@property _MainTex texture white
@pass 0
@blend alpha
@zwrite off
@vertex
layout(location = 0) in vec3 a_position;
uniform mat4 nm_MVP;
void main() { gl_Position = nm_MVP * vec4(a_position, 1.0); }
@fragment
uniform vec4 _Color;
uniform sampler2D _MainTex;
out vec4 o_color;
void main() { o_color = _Color * texture(_MainTex, vec2(0.5)); }
@pass 1
@vertex
layout(location = 0) in vec3 a_position;
void main() { gl_Position = vec4(a_position, 1.0); }
@fragment
in vec3 v_missing;
out vec4 o_color;
void main() { o_color = vec4(v_missing, 1.0); }
)";

int currentProgram() {
  GLint p = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &p);
  return p;
}

int linesWith(const std::string& text) {
  int n = 0;
  for (const auto& l : logLines()) n += l.find(text) != std::string::npos;
  return n;
}

TEST_F(RenderTest, APassLinkedOnFirstUseLeavesTheBoundProgramAndReadsItsUniforms) {
  std::string e;
  auto bound = Shader::compile(kTwoPasses, "bound.shader", e, {}, Shader::Link::Now);
  ASSERT_FALSE(bound) << "pass 1 must not link";
  EXPECT_NE(e.find("bound.shader: pass 1: link failed"), std::string::npos) << e;

  auto other = Resources::load<Shader>("shaders/unlit", e);
  ASSERT_TRUE(other) << e;
  const ShaderPass* first = other->pass(0);
  ASSERT_TRUE(first);
  auto lazy = Shader::compile(kTwoPasses, "lazy.shader", e, {}, Shader::Link::OnFirstUse);
  ASSERT_TRUE(lazy) << e;
  // The state lines are there before any program is linked.
  ASSERT_TRUE(lazy->passState(0));
  EXPECT_EQ(lazy->passState(0)->blend, BlendMode::Alpha);
  EXPECT_FALSE(lazy->passState(0)->zwrite);
  EXPECT_FALSE(lazy->passState(2));

  glUseProgram(first->program);
  const ShaderPass* p = lazy->pass(0);
  ASSERT_TRUE(p);
  EXPECT_EQ(currentProgram(), static_cast<int>(first->program)) << "the renderer's bound program changed";
  EXPECT_NE(p->program, first->program);
  EXPECT_EQ(p->state.blend, BlendMode::Alpha);
  EXPECT_GE(p->builtin[static_cast<int>(Builtin::MVP)], 0);
  int samplers = 0, colors = 0;
  for (const auto& u : p->uniforms) {
    samplers += u.name == "_MainTex" && u.unit >= 1;
    colors += u.name == "_Color" && u.location >= 0;
  }
  EXPECT_EQ(samplers, 1);
  EXPECT_EQ(colors, 1);
  EXPECT_EQ(lazy->pass(0), p) << "linked twice";
  glUseProgram(0);

  // Drawn through a material, the lazily linked pass shows its colour over the background.
  addCamera("Camera", {0, 0, 1, 1});
  GameObject* o = engine_->createObject("Box");
  o->addComponent<MeshFilter>().generator = "box";
  o->addComponent<MeshRenderer>().setMaterial(std::make_shared<Material>(lazy));
  renderFrame();
  EXPECT_TRUE(near(framePixel(80, 60), {0, 255, 0, 255})) << framePixel(80, 60).g;
}

TEST_F(RenderTest, AProgramThatFailsToLinkOnFirstUseIsLoggedOnceAndItsPassIsAbsent) {
  std::string e;
  auto lazy = Shader::compile(kTwoPasses, "lazy.shader", e, {}, Shader::Link::OnFirstUse);
  ASSERT_TRUE(lazy) << e;
  ASSERT_TRUE(lazy->passState(1));
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    EXPECT_FALSE(lazy->pass(1));
    EXPECT_FALSE(lazy->pass(1, true));
    EXPECT_EQ(linesWith("lazy.shader: pass 1: link failed"), 1);
  }
  EXPECT_TRUE(lazy->pass(0)) << "the other pass still links";
  EXPECT_EQ(linesWith("link failed"), 1);
}

}  // namespace
}  // namespace nm::test
