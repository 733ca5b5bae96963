/*
 * Sends a draw's fixed-function state, matrices, lighting values and material properties to OpenGL
 * ES. usePass has to come before setView, setModel and setMaterial, because glUniform calls write
 * to the program in use. The program and pass state are cached between draws, while uniforms are
 * sent on every call, so code that touches the GL program or pass state directly must call
 * invalidate afterwards. setView and setModel both shift by the view's origin and must therefore
 * be given the same one.
 */
#include "platform/render/gpu_state.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/render/gl.h"
#include "platform/render/material.h"
#include "platform/render/texture.h"

namespace nm {

namespace {
// The uniform's location in this pass's program; callers skip the upload when it is negative.
inline int at(const ShaderPass& p, Builtin b) { return p.builtin[static_cast<int>(b)]; }

GLenum depthFunc(DepthTest t) {
  switch (t) {
    case DepthTest::Less: return GL_LESS;
    case DepthTest::LEqual: return GL_LEQUAL;
    case DepthTest::Always: return GL_ALWAYS;
    case DepthTest::Greater: return GL_GREATER;
    case DepthTest::Equal: return GL_EQUAL;
  }
  return GL_LEQUAL;
}

// Leaves the given unit active, and a null texture unbinds the target.
void bindTexture(int unit, GLenum target, const Texture* t) {
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  glBindTexture(target, t ? t->glId() : 0);
}
}  // namespace

void applyPassState(const PassState& s, bool mirrored) {
  if (s.cull == CullMode::Off) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(s.cull == CullMode::Back ? GL_BACK : GL_FRONT);
  }
  // Our triangles run clockwise seen from the front (left-handed world); a mirrored view
  // (a cube face drawn upside down) turns them round.
  glFrontFace(mirrored ? GL_CCW : GL_CW);
  glDepthMask(s.zwrite ? GL_TRUE : GL_FALSE);
  // Testing can be switched off only when depth is not written either: GL writes no depth while
  // the test is disabled, so Always with zwrite keeps it enabled.
  if (s.ztest == DepthTest::Always && !s.zwrite) {
    glDisable(GL_DEPTH_TEST);
  } else {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(depthFunc(s.ztest));
  }
  switch (s.blend) {
    case BlendMode::Off: glDisable(GL_BLEND); break;
    case BlendMode::Alpha:
      glEnable(GL_BLEND);
      // Alpha has its own factors so that the target gathers coverage: 0.5 drawn over 0.5 gives
      // 0.75, where the colour factors would give 0.5.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case BlendMode::Additive:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
    case BlendMode::Premultiplied:
      glEnable(GL_BLEND);
      glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case BlendMode::Multiply:
      glEnable(GL_BLEND);
      glBlendFunc(GL_DST_COLOR, GL_ZERO);
      break;
  }
}

// Program 0 matches no linked program, so the next usePass binds its program and sends the full
// state.
void GpuState::invalidate() {
  program_ = 0;
  haveState_ = false;
}

void GpuState::usePass(const ShaderPass& pass, bool mirrored) {
  if (program_ != pass.program) {
    glUseProgram(pass.program);
    program_ = pass.program;
  }
  const PassState& s = pass.state;
  // Compares field by field, so a field added to PassState must be added here too, or a change in
  // it alone would not reach GL.
  if (!haveState_ || mirrored != mirrored_ || s.cull != state_.cull || s.zwrite != state_.zwrite ||
      s.ztest != state_.ztest || s.blend != state_.blend) {
    applyPassState(s, mirrored);
    state_ = s;
    mirrored_ = mirrored;
    haveState_ = true;
  }
}

Vec3 renderOrigin(Vec3 eye) {
  constexpr float kCell = 1024;
  // Rounds to the nearest cell on each axis: x = 500 gives 0 and x = 1500 gives 1024. The origin
  // therefore changes halfway between multiples, at 512, 1536 and so on.
  return glm::round(eye / kCell) * kCell;
}

namespace {

// m x translate(origin), worked out in double: the large terms cancel without losing the small.
Mat4 rebased(const Mat4& m, Vec3 origin) {
  // The result takes points measured from the origin. For an unrotated camera at x = 300000 the
  // origin is 300032, and the view's translation of -300000 becomes 32. A zero origin leaves the
  // matrix exactly as it was.
  if (origin == Vec3(0)) return m;
  return Mat4(glm::dmat4(m) * glm::translate(glm::dmat4(1), glm::dvec3(origin)));
}

}  // namespace

void GpuState::setView(const ShaderPass& p, const ViewUniforms& v) {
  auto m4 = [&](Builtin b, const Mat4& m) {
    if (at(p, b) >= 0) glUniformMatrix4fv(at(p, b), 1, GL_FALSE, glm::value_ptr(m));
  };
  auto v3 = [&](Builtin b, const Vec3& x) {
    if (at(p, b) >= 0) glUniform3f(at(p, b), x.x, x.y, x.z);
  };
  auto v4 = [&](Builtin b, const Vec4& x) {
    if (at(p, b) >= 0) glUniform4f(at(p, b), x.x, x.y, x.z, x.w);
  };
  m4(Builtin::View, rebased(v.view, v.origin));
  // Projection starts from view space, where the origin has already cancelled out, so it is not
  // rebased.
  m4(Builtin::Proj, v.proj);
  m4(Builtin::ViewProj, rebased(v.viewProj, v.origin));
  v3(Builtin::CameraPos, v.cameraPos - v.origin);
  if (at(p, Builtin::Time) >= 0) glUniform1f(at(p, Builtin::Time), v.time);
  v3(Builtin::SunDir, v.sunDir);
  v3(Builtin::SunColor, v.sunColor);
  v3(Builtin::AmbientSky, v.ambientSky);
  v3(Builtin::AmbientGround, v.ambientGround);
  v4(Builtin::FogColor, v.fogColor);
  v4(Builtin::FogParams, v.fogParams);
  m4(Builtin::ShadowMatrix, rebased(v.shadowMatrix, v.origin));
  v4(Builtin::ShadowParams, v.shadowParams);
  v4(Builtin::ScreenParams, v.screen);
  v3(Builtin::SkyTop, v.skyTop);
  v3(Builtin::SkyHorizon, v.skyHorizon);
  // The sun's size travels in the fourth component of the ground colour.
  if (at(p, Builtin::SkyGround) >= 0)
    glUniform4f(at(p, Builtin::SkyGround), v.skyGround.x, v.skyGround.y, v.skyGround.z, v.sunSize);
  if (at(p, Builtin::ShadowMap) >= 0) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, v.shadowTexture);
  }
}

void GpuState::setModel(const ShaderPass& p, const ViewUniforms& v, const Mat4& model, bool receiveShadows) {
  if (at(p, Builtin::Model) >= 0) {
    Mat4 m = model;
    // The shift must match the one in setView: with origin 300032, a model at x = 300100 is sent
    // at 68. The 0 leaves the matrix's bottom-right element alone.
    m[3] -= Vec4(v.origin, 0);
    glUniformMatrix4fv(at(p, Builtin::Model), 1, GL_FALSE, glm::value_ptr(m));
  }
  if (at(p, Builtin::MVP) >= 0) {
    // Both factors are in world space here, so the product needs no rebasing; shifting just one of
    // them would misplace the model.
    const Mat4 mvp = v.viewProj * model;
    glUniformMatrix4fv(at(p, Builtin::MVP), 1, GL_FALSE, glm::value_ptr(mvp));
  }
  if (at(p, Builtin::NormalMatrix) >= 0) {
    // Uses the upper 3x3 alone, so translation and origin play no part.
    const glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(model)));
    glUniformMatrix3fv(at(p, Builtin::NormalMatrix), 1, GL_FALSE, glm::value_ptr(n));
  }
  if (at(p, Builtin::ReceiveShadows) >= 0) glUniform1f(at(p, Builtin::ReceiveShadows), receiveShadows ? 1.0f : 0.0f);
}

void GpuState::setMaterial(const ShaderPass& pass, const Shader& shader, const Material* m) {
  auto lookup = [&](const std::string& name) -> const MaterialValue* {
    if (m)
      if (const auto* v = m->find(name)) return v;
    return ShaderGlobals::find(name);
  };
  for (const UniformSlot& u : pass.uniforms) {
    if (u.unit >= 0) {
      const bool cube = u.type == GL_SAMPLER_CUBE;
      const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
      const Texture* t = nullptr;
      // A material entry without a texture still hides a global of the same name; the shader's
      // default comes next.
      if (const auto* v = lookup(u.name); v && v->texture) t = v->texture.get();
      // A texture of the wrong kind, or one without a GL name, is replaced too, so a cube sampler
      // does not get a 2D texture.
      if (!t || t->isCube() != cube || !t->glId()) {
        t = nullptr;
        if (const auto* d = shader.property(u.name); d && d->texture && d->texture->isCube() == cube)
          t = d->texture.get();
        if (!t) t = cube ? defaultCube().get() : defaultTexture("white").get();
      }
      bindTexture(u.unit, target, t);
      continue;
    }
    auto value = [&](const std::string& name, Vec4& out) {
      if (const auto* v = lookup(name)) {
        out = v->value;
        return;
      }
      if (const auto* d = shader.property(name)) {
        out = d->value;
        return;
      }
      // A property that nobody sets is sent as zero, so that no value from an earlier material
      // lingers in the program.
      out = Vec4(0);
    };
    // Array elements are looked up one by one under their own names; a plain uniform counts as one
    // element.
    const size_t n = u.elements.empty() ? 1 : u.elements.size();
    for (size_t i = 0; i < n; ++i) {
      Vec4 x;
      value(u.elements.empty() ? u.name : u.elements[i], x);
      const GLint loc = u.elements.empty() ? u.location : u.elementLocations[i];
      if (loc < 0) continue;
      switch (u.type) {
        case GL_FLOAT: glUniform1f(loc, x.x); break;
        case GL_FLOAT_VEC2: glUniform2f(loc, x.x, x.y); break;
        case GL_FLOAT_VEC3: glUniform3f(loc, x.x, x.y, x.z); break;
        case GL_FLOAT_VEC4: glUniform4f(loc, x.x, x.y, x.z, x.w); break;
        case GL_INT:
        // The cast drops the fraction: 2.9 is sent as 2.
        case GL_BOOL: glUniform1i(loc, static_cast<GLint>(x.x)); break;
        default: break;
      }
    }
  }
  // bindTexture left another unit active; later texture calls start from unit 0 again.
  glActiveTexture(GL_TEXTURE0);
}

// The attributes start at bytes 0, 12, 24 and 32 of a 48-byte vertex. GL ties them to the array
// buffer bound during this call, so the buffer must be bound first.
void setStreamedVertexLayout() {
  const int sizes[4] = {3, 3, 2, 4};
  size_t offset = 0;
  for (GLuint a = 0; a < 4; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, 12 * sizeof(float), reinterpret_cast<void*>(offset));
    offset += sizes[a] * sizeof(float);
  }
}

}  // namespace nm
