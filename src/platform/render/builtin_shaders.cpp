/*
 * Keeps the GLSL text of the renderer's own shaders and compiles each when it is first asked for.
 * builtinShader looks in the table behind slot and, when the entry is empty, gives the text to
 * Shader::compile with a callback that resolves include names through builtinInclude. The result
 * stays in the table until releaseBuiltinShaders empties it. The enum value indexes the table, the
 * texts and the names alike, so their orders must agree.
 */
#include "platform/render/builtin_shaders.h"

#include "platform/core/log.h"
#include "platform/render/shader.h"

namespace nm {

namespace {

// For vertex stages; main is left to the including text. lighting.glsl declares some of the same
// uniforms, and GLSL ES rejects a second declaration in one scope, so a stage cannot include both.
const char* kTransform = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
uniform mat4 nm_Model;
uniform mat3 nm_NormalMatrix;
uniform mat4 nm_ViewProj;
uniform vec3 nm_CameraPos;
uniform float nm_Time;
uniform mat4 nm_ShadowMatrix;

// Where a point lies in the sun's shadow map, nudged off its surface along the normal. The
// sun's projection is parallel, so this is affine in the point: worked out per vertex and
// interpolated it is what the fragment would have worked out.
vec3 nmShadowCoord(vec3 worldPos, vec3 n) {
  vec4 s = nm_ShadowMatrix * vec4(worldPos + normalize(n) * 0.04, 1.0);
  return s.xyz / s.w;
}
)";

// For fragment stages. In nmShadowAt a filter value of 1 gives n = 2 and first = -0.5, so reads
// fall at -0.5 and +0.5 texel; 2 gives n = 3 and first = -1, so they fall at -1, 0 and 1. With
// strength 0.6 and half the light passing, the result is mix(0.4, 1.0, 0.5) = 0.7. nmShadow and
// nmLit do not normalise n, so it must have unit length. For fog, x = 10, z = 0.02 and a distance
// of 35 give (35 - 10) * 0.02 = 0.5.
const char* kLighting = R"(
uniform vec3 nm_CameraPos;
uniform vec3 nm_SunDir;
uniform vec3 nm_SunColor;
uniform vec3 nm_AmbientSky;
uniform vec3 nm_AmbientGround;
uniform vec4 nm_FogColor;
uniform vec4 nm_FogParams;
uniform mat4 nm_ShadowMatrix;
uniform sampler2DShadow nm_ShadowMap;
uniform vec4 nm_ShadowParams;
uniform float nm_ReceiveShadows;
uniform float nm_Time;

// 1 where the sun reaches the point at p in the shadow map (nmShadowCoord), down to 1 - strength
// in full shadow. Each read compares and filters 2 x 2 texels; nm_ShadowParams.w picks the
// filter: 1, 2 x 2 reads half a texel either side (a 3 x 3 texel tent); 2, 3 x 3 reads a texel
// apart (4 x 4 texels, softer). The reads are a loop whose count is 0 where no shadow falls: the
// software rasteriser runs both sides of an if, but leaves a loop as soon as no pixel is in it.
float nmShadowAt(vec3 p) {
  bool inside = p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0;
  int n = int(nm_ShadowParams.w + 0.5);
  n = (inside && nm_ReceiveShadows > 0.5 && n > 0) ? n + 1 : 0;
  float t = nm_ShadowParams.z;
  float first = -0.5 * float(n - 1);
  float z = p.z - nm_ShadowParams.y;
  float sum = 0.0;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      sum += texture(nm_ShadowMap, vec3(p.xy + (vec2(float(x), float(y)) + first) * t, z));
  return n > 0 ? mix(1.0 - nm_ShadowParams.x, 1.0, sum / float(n * n)) : 1.0;
}

float nmShadow(vec3 worldPos, vec3 n) {
  vec4 s = nm_ShadowMatrix * vec4(worldPos + n * 0.04, 1.0);
  return nmShadowAt(s.xyz / s.w);
}

vec3 nmAmbient(vec3 n) { return mix(nm_AmbientGround, nm_AmbientSky, clamp(n.y * 0.5 + 0.5, 0.0, 1.0)); }

// Sun (diffuse and a Blinn-Phong highlight) with shadow sh, plus sky-coloured ambient light.
vec3 nmLitShadowed(vec3 albedo, vec3 n, vec3 worldPos, float gloss, float specular, float sh) {
  vec3 v = normalize(nm_CameraPos - worldPos);
  float ndl = max(dot(n, nm_SunDir), 0.0);
  vec3 h = normalize(nm_SunDir + v);
  float power = exp2(gloss * 10.0 + 1.0);
  float spec = pow(max(dot(n, h), 0.0), power) * specular * (power + 8.0) / 25.0;
  return albedo * (nmAmbient(n) + nm_SunColor * ndl * sh) + nm_SunColor * spec * sh * step(0.0, ndl);
}

vec3 nmLit(vec3 albedo, vec3 n, vec3 worldPos, float gloss, float specular) {
  return nmLitShadowed(albedo, n, worldPos, gloss, specular, nmShadow(worldPos, n));
}

float nmFogFactor(vec3 worldPos) {
  if (nm_FogParams.w < 0.5) return 0.0;
  float d = distance(worldPos, nm_CameraPos);
  return clamp((d - nm_FogParams.x) * nm_FogParams.z, 0.0, 1.0);
}
vec3 nmFog(vec3 c, vec3 worldPos) { return mix(c, nm_FogColor.rgb, nmFogFactor(worldPos)); }
)";

// With culling off, triangles write depth whichever way they face, so open meshes cast from both
// sides.
const char* kShadowDepth = R"(
@pass 0
@cull off
@vertex
layout(location = 0) in vec3 a_position;
uniform mat4 nm_MVP;
void main() { gl_Position = nm_MVP * vec4(a_position, 1.0); }
@fragment
out vec4 o_color;
void main() { o_color = vec4(1.0); }
)";

// A full-screen triangle at the far plane; the direction of each pixel from the inverse view
// projection, coloured by height: ground, horizon, zenith, and the sun disc.
const char* kSky = R"(
@common
VARYING vec3 v_dir;
@pass 0
@zwrite off
@ztest lequal
@cull off
@vertex
uniform mat4 nm_ViewProj;
uniform vec3 nm_CameraPos;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  mat4 inv = inverse(nm_ViewProj);
  vec4 w = inv * vec4(p, 1.0, 1.0);
  v_dir = w.xyz / w.w - nm_CameraPos;
  gl_Position = vec4(p, 1.0, 1.0);
}
@fragment
uniform vec3 nm_SkyTop;
uniform vec3 nm_SkyHorizon;
uniform vec4 nm_SkyGround;
uniform vec3 nm_SunDir;
uniform vec3 nm_SunColor;
out vec4 o_color;
void main() {
  vec3 d = normalize(v_dir);
  float h = d.y;
  vec3 c = h > 0.0 ? mix(nm_SkyHorizon, nm_SkyTop, pow(clamp(h, 0.0, 1.0), 0.6))
                   : mix(nm_SkyHorizon, nm_SkyGround.rgb, clamp(-h * 6.0, 0.0, 1.0));
  float sd = acos(clamp(dot(d, nm_SunDir), -1.0, 1.0));
  if (nm_SkyGround.w > 0.0) {
    c += nm_SunColor * smoothstep(nm_SkyGround.w, nm_SkyGround.w * 0.7, sd);
    c += nm_SunColor * 0.25 * exp(-sd * 6.0);
  }
  o_color = vec4(c, 1.0);
}
)";

// The depth test always passes and depth is not written, so the copy covers what is there and
// leaves the target's depth alone. Culling is off so that an nm_MVP that mirrors the quad still
// draws it.
const char* kCopy = R"(
@common
VARYING vec2 v_uv;
@pass 0
@zwrite off
@ztest always
@cull off
@vertex
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
uniform mat4 nm_MVP;
void main() { v_uv = a_uv; gl_Position = nm_MVP * vec4(a_position, 1.0); }
@fragment
uniform sampler2D _MainTex;
out vec4 o_color;
void main() { o_color = texture(_MainTex, v_uv); }
)";

// Both particle passes (alpha and additive) draw the same way; only their blending differs.
const char* kParticleStages = R"(
#ifdef VERTEX
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_world = a_position;
  gl_Position = nm_ViewProj * vec4(a_position, 1.0);
}
#else
uniform sampler2D _MainTex;
uniform vec4 _TintColor;
out vec4 o_color;
void main() {
  vec4 c = texture(_MainTex, v_uv) * v_color * _TintColor;
  o_color = vec4(c.rgb, c.a * (1.0 - nmFogFactor(v_world)));
}
#endif
)";

// particle.glsl uses the attributes and nm_ViewProj from transform.glsl and nmFogFactor from
// lighting.glsl, so it must come after them. Positions are already in world space. Fog lowers
// alpha instead of mixing in its colour, which the additive pass would add to the picture again
// with every particle.
const char* kParticle = R"(
@queue transparent
@property _MainTex texture white
@property _TintColor color 1 1 1 1
@common
VARYING vec2 v_uv;
VARYING vec4 v_color;
VARYING vec3 v_world;
@pass 0
@zwrite off
@cull off
@blend alpha
@vertex
@include transform.glsl
@include particle.glsl
@fragment
@include lighting.glsl
@include particle.glsl
@pass 1
@zwrite off
@cull off
@blend additive
@vertex
@include transform.glsl
@include particle.glsl
@fragment
@include lighting.glsl
@include particle.glsl
)";

// The normal is normalised again because interpolation can shorten it and nmLit needs unit length.
// Gloss 0.3 gives an exponent of 2^(0.3 * 10 + 1) = 16, and specular 0.2 then peaks at 0.2 * 24 /
// 25 = 0.192 of the sun's colour.
const char* kFallback = R"(
@property _Color color 0.8 0.8 0.8 1
@common
VARYING vec3 v_world;
VARYING vec3 v_normal;
VARYING vec4 v_color;
@pass 0
@vertex
@include transform.glsl
void main() {
  vec4 w = nm_Model * vec4(a_position, 1.0);
  v_world = w.xyz;
  v_normal = nm_NormalMatrix * a_normal;
  v_color = a_color;
  gl_Position = nm_ViewProj * w;
}
@fragment
@include lighting.glsl
uniform vec4 _Color;
out vec4 o_color;
void main() {
  vec3 n = normalize(v_normal);
  vec3 c = nmLit(_Color.rgb * v_color.rgb, n, v_world, 0.3, 0.2);
  o_color = vec4(nmFog(c, v_world), _Color.a);
}
)";

// With the default properties the vertex colour comes out unchanged. Depth is neither tested nor
// written, so later draws land over earlier ones.
const char* kUnlit = R"(
@property _Color color 1 1 1 1
@property _MainTex texture white
@common
VARYING vec2 v_uv;
VARYING vec4 v_color;
@pass 0
@cull off
@zwrite off
@ztest always
@blend alpha
@vertex
@include transform.glsl
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = nm_ViewProj * nm_Model * vec4(a_position, 1.0);
}
@fragment
uniform vec4 _Color;
uniform sampler2D _MainTex;
out vec4 o_color;
void main() { o_color = texture(_MainTex, v_uv) * v_color * _Color; }
)";

// Returns a reference so that callers fill or reset the entry in place. Entries start out null,
// and Count itself is out of range.
std::shared_ptr<Shader>& slot(BuiltinShader s) {
  static std::shared_ptr<Shader> shaders[static_cast<int>(BuiltinShader::Count)];
  return shaders[static_cast<int>(s)];
}

}  // namespace

// The pointers refer to string literals, so they stay valid for the whole run and must not be
// freed.
const char* builtinInclude(const std::string& name) {
  if (name == "transform.glsl") return kTransform;
  if (name == "lighting.glsl") return kLighting;
  if (name == "particle.glsl") return kParticleStages;
  return nullptr;
}

// Returns null when compilation fails. The entry then stays empty, so the next call compiles and
// logs again.
std::shared_ptr<Shader> builtinShader(BuiltinShader which) {
  auto& s = slot(which);
  if (s) return s;
  // In enum order: Copy is 2 and picks kCopy and "<copy>". A new enum value before Count needs an
  // entry at its position in both arrays.
  static const char* texts[] = {kShadowDepth, kSky, kCopy, kParticle, kFallback, kUnlit};
  static const char* names[] = {"<shadow depth>", "<sky>", "<copy>", "<particle>", "<fallback>", "<unlit>"};
  std::string error;
  s = Shader::compile(texts[static_cast<int>(which)], names[static_cast<int>(which)], error,
                      [](const std::string& n, std::string& text) {
                        const char* t = builtinInclude(n);
                        if (!t) return false;
                        text = t;
                        return true;
                      });
  if (!s) logInfo("render: built-in shader failed: " + error);
  return s;
}

// Entries are reused without a check of which context compiled them, so this must run before
// shaders are asked for in a new context.
void releaseBuiltinShaders() {
  for (int i = 0; i < static_cast<int>(BuiltinShader::Count); ++i) slot(static_cast<BuiltinShader>(i)).reset();
}

}  // namespace nm
