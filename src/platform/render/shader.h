#pragma once
// Shaders: a text file (content/shaders/<name>.shader) of numbered passes, each a GLSL ES 3.00
// vertex and fragment stage plus its fixed-function state. The file format:
//
//   // comment lines start with //
//   @queue geometry | transparent | <number>        draw order of materials using it (2000, 3000)
//   @property _Color color 1 1 1 1                  a default for a material property
//   @property _Glossiness float 0.4                 (kinds: float, color, vector, texture)
//   @property _MainTex texture white                (white, black, gray, normal, or a texture path)
//   @common                                         GLSL shared by every stage of every pass
//   @pass 0                                         then the pass's state lines:
//   @cull back | front | off     @zwrite on | off     @ztest less | lequal | always | greater | equal
//   @blend off | alpha | additive | premultiplied | multiply
//   @vertex                                         GLSL of the vertex stage
//   @fragment                                       GLSL of the fragment stage
//   @include lighting.glsl                          (inside GLSL) text of content/shaders/lighting.glsl
//
// Each stage gets "#version 300 es", highp floats, VERTEX or FRAGMENT defined, and VARYING
// meaning out (vertex) or in (fragment). Attributes: location 0 position, 1 normal, 2 uv, 3 colour.
// Uniforms whose names start with nm_ are the renderer's (matrices, sun, fog, shadow map, time);
// the others are material properties, looked up in the material, then the global shader values,
// then the shader's @property defaults. An array uniform `vec4 v[8]` reads the properties v0..v7.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace nm {

class Texture;

enum class CullMode { Back, Front, Off };
enum class BlendMode { Off, Alpha, Additive, Premultiplied, Multiply };
enum class DepthTest { Less, LEqual, Always, Greater, Equal };

struct PassState {
  CullMode cull = CullMode::Back;
  bool zwrite = true;
  DepthTest ztest = DepthTest::LEqual;
  BlendMode blend = BlendMode::Off;
};

// The renderer's own uniforms, one location per pass (-1 when the pass does not use it).
enum class Builtin {
  Model, NormalMatrix, View, Proj, ViewProj, MVP, CameraPos, Time, SunDir, SunColor, AmbientSky,
  AmbientGround, FogColor, FogParams, ShadowMatrix, ShadowMap, ShadowParams, ScreenParams, SkyTop,
  SkyHorizon, SkyGround, ReceiveShadows, Count
};

struct UniformSlot {
  std::string name;                  // property name ("_Color"; the base name of an array)
  std::vector<std::string> elements; // property names of array elements ("v0", "v1", ...)
  std::vector<int> elementLocations;
  unsigned type = 0;                 // GL type
  int location = -1;
  int unit = -1;                     // texture unit of a sampler
};

struct ShaderPass {
  unsigned program = 0;
  PassState state;
  std::vector<UniformSlot> uniforms;
  int builtin[static_cast<int>(Builtin::Count)];
};

struct ShaderProperty {
  enum Kind { Float, Vector, Texture } kind = Float;
  std::string name;
  Vec4 value{0};
  std::shared_ptr<nm::Texture> texture;
};

class Shader {
 public:
  ~Shader();
  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;

  // Resolves an @include name to its text; answers false when there is none.
  using IncludeResolver = std::function<bool(const std::string& name, std::string& text)>;

  // When a pass's program is linked: at once, or when the pass is first asked for (a content
  // shader whose passes are never drawn, such as an image effect below the quality level,
  // then holds no linked program in the driver).
  enum class Link { Now, OnFirstUse };
  // Compiled stages waiting to be linked into a pass's program (0 when linked or absent).
  struct Stages {
    unsigned vertex = 0, fragment = 0;
  };

  // Compiles the text; `origin` names it in messages ("shaders/standard.shader"). Answers
  // nullptr with `error` naming the origin, the line and the compiler's complaint. Both stages
  // of every pass are compiled here either way, so a stage that does not compile is reported
  // at load; a program that then fails to link on first use is logged once and its pass is
  // absent. Needs the render context current.
  static std::shared_ptr<Shader> compile(const std::string& text, const std::string& origin, std::string& error,
                                         const IncludeResolver& includes = {}, Link link = Link::Now);

  const std::string& name() const { return name_; }
  int passCount() const { return static_cast<int>(passes_.size()); }
  // nullptr when the pass does not exist (or its program did not link). Links the pass's
  // program on first use, restoring the current program.
  const ShaderPass* pass(int index) const;
  // The pass for a material whose "_MainTex" is the default white texture: a shader that tests
  // NM_PLAIN_MAINTEX is also built with it defined and can skip the read (a white texel a pixel
  // is a sizeable share of a frame on a software rasteriser). Otherwise the usual pass.
  const ShaderPass* pass(int index, bool plainMainTex) const;
  bool hasPlainMainTex() const { return !plainPasses_.empty(); }
  // The state lines of a pass, without linking its program; nullptr when there is no such pass.
  const PassState* passState(int index) const;
  int queue() const { return queue_; }
  const std::vector<ShaderProperty>& properties() const { return properties_; }
  const ShaderProperty* property(const std::string& name) const;

 private:
  Shader() = default;
  const ShaderPass* linked(std::vector<ShaderPass>& passes, std::vector<Stages>& pending, int index) const;
  std::string name_;
  mutable std::vector<ShaderPass> passes_;   // by pass number; gaps have program 0
  mutable std::vector<ShaderPass> plainPasses_;  // the same with NM_PLAIN_MAINTEX, when the text tests it
  mutable std::vector<Stages> pending_, plainPending_;
  std::vector<ShaderProperty> properties_;
  int queue_ = 2000;
};

// Includes from content/shaders (through the resource folders).
Shader::IncludeResolver contentIncludes();

// Loads and compiles content/<path>.shader.
std::shared_ptr<Shader> loadShaderFile(const std::string& file, const std::string& path, std::string& error);

// The texture that stands for a default name ("white", "black", "gray", "normal"), or nullptr.
std::shared_ptr<Texture> defaultTexture(const std::string& name);
// What an unset cube sampler reads.
std::shared_ptr<Texture> defaultCube();
// Drops the default textures (before the context goes away).
void releaseDefaultTextures();

}  // namespace nm
