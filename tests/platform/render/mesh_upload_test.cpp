// A run-time mesh uploads its vertices packed (normals in 16 bits, colours only while some vertex
// is not white): each attribute, shown straight as a colour, reads back as the mesh gave it, and
// still does after the mesh is edited from white to coloured and back.
#include <cmath>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "platform/render/shader.h"

namespace nm::test {
namespace {

std::shared_ptr<Material> showing(const std::string& shown) {
  const std::string text =
      "@pass 0\n@vertex\n@include transform.glsl\nout vec3 v_normal;\nout vec2 v_uv;\nout vec4 v_color;\n"
      "void main() {\n  v_normal = nm_NormalMatrix * a_normal;\n  v_uv = a_uv;\n  v_color = a_color;\n"
      "  gl_Position = nm_ViewProj * nm_Model * vec4(a_position, 1.0);\n}\n"
      "@fragment\nin vec3 v_normal;\nin vec2 v_uv;\nin vec4 v_color;\nout vec4 o_color;\n"
      "void main() { o_color = " + shown + "; }\n";
  std::string error;
  auto shader = Shader::compile(text, "attributes.shader", error, contentIncludes());
  EXPECT_TRUE(shader) << error;
  return shader ? std::make_shared<Material>(shader) : nullptr;
}

int level(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

TEST_F(RenderTest, ARunTimeMeshDrawsEachAttributeAsGivenThroughEdits) {
  addCamera();
  // A wall across the whole view, every vertex alike, both faces drawn.
  auto mesh = std::make_shared<Mesh>();
  mesh->positions = {{-4, -4, 0}, {-4, 4, 0}, {4, 4, 0}, {4, -4, 0}};
  mesh->indices = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
  const Vec3 normal = glm::normalize(Vec3(0.48f, -0.6f, 0.64f));
  mesh->normals.assign(4, normal);
  mesh->uvs.assign(4, Vec2(1234.3f, -7.8f));  // far past what half floats could place
  GameObject* wall = engine_->createObject("Wall");
  wall->addComponent<MeshFilter>().setMesh(mesh);
  auto& renderer = wall->addComponent<MeshRenderer>();

  const Color tint{1.1f, 0.3f, 0.6f, 1};  // brighter than white in red
  const struct Shown {
    const char* what;
    std::shared_ptr<Material> material;
  } shown[] = {
      {"normal", showing("vec4(normalize(v_normal) * 0.5 + 0.5, 1.0)")},
      {"texture coordinates", showing("vec4(fract(v_uv), 0.0, 1.0)")},
      {"colour", showing("vec4(v_color.rgb * 0.45, 1.0)")},
  };
  const struct Step {
    const char* what;
    bool coloured;
  } steps[] = {{"white", false}, {"coloured", true}, {"white again", false}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.coloured)
      mesh->colors.assign(4, tint);
    else
      mesh->colors.clear();
    mesh->markChanged();
    const Color c = step.coloured ? tint : Color{1, 1, 1, 1};
    const Rgba want[] = {
        {level(normal.x * 0.5f + 0.5f), level(normal.y * 0.5f + 0.5f), level(normal.z * 0.5f + 0.5f), 255},
        {level(0.3f), level(0.2f), 0, 255},
        {level(c.r * 0.45f), level(c.g * 0.45f), level(c.b * 0.45f), 255},
    };
    for (size_t i = 0; i < std::size(shown); ++i) {
      SCOPED_TRACE(shown[i].what);
      ASSERT_TRUE(shown[i].material);
      renderer.setMaterial(shown[i].material);
      renderFrame();
      const Rgba p = framePixel(gl_->width() / 2, gl_->height() / 2);
      EXPECT_TRUE(near(p, want[i], 1)) << p.r << " " << p.g << " " << p.b << " against " << want[i].r << " "
                                       << want[i].g << " " << want[i].b;
    }
  }
}

}  // namespace
}  // namespace nm::test
