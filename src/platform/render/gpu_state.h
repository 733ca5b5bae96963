#pragma once
// Per-draw GL state for the renderer: the current program and fixed-function state (cached so
// repeated draws do not re-send it), the renderer's nm_ uniforms and material properties.
#include "platform/core/math.h"
#include "platform/render/shader.h"

namespace nm {

class Material;

// What every draw of one camera view shares.
struct ViewUniforms {
  Mat4 view{1}, proj{1}, viewProj{1};
  Vec3 cameraPos{0};
  float time = 0;
  Vec3 sunDir{0, 1, 0};   // toward the sun
  Vec3 sunColor{0};       // colour x intensity
  Vec3 ambientSky{0.5f}, ambientGround{0.3f};
  Vec4 fogColor{0.7f, 0.78f, 0.86f, 1};
  Vec4 fogParams{1e6f, 2e6f, 0, 0};  // start, end, 1 / (end - start), on
  Mat4 shadowMatrix{1};
  Vec4 shadowParams{0, 0, 0, 0};     // strength, bias, texel size, filter (0 off, 1 four reads, 2 nine)
  unsigned shadowTexture = 0;
  Vec4 screen{1, 1, 1, 1};           // target width, height, 1/width, 1/height
  Vec3 skyTop{0.2f, 0.4f, 0.8f}, skyHorizon{0.7f, 0.8f, 0.9f}, skyGround{0.35f};
  float sunSize = 0.04f;
  // The world point the shaders see as their origin. Everything above stays in world space; the
  // uniforms are rebased on upload, so that a camera hundreds of kilometres down the road works
  // with small numbers on the GPU (a float there holds 3 cm steps at 300 km). 0 near the start.
  Vec3 origin{0};
};

// The origin for a camera at `eye`: whole kilometres (1024 m), so that nothing moves for the
// shaders while the camera stays within one, and the start of the road renders as before.
Vec3 renderOrigin(Vec3 eye);

class GpuState {
 public:
  // Forgets what it believes is bound (after code that changes GL state behind its back).
  void invalidate();
  // Binds the pass's program and state. `mirrored` flips which winding faces front (cube faces).
  void usePass(const ShaderPass& pass, bool mirrored);
  void setView(const ShaderPass& pass, const ViewUniforms& v);
  void setModel(const ShaderPass& pass, const ViewUniforms& v, const Mat4& model, bool receiveShadows);
  // Material properties, then global shader values, then the shader's defaults.
  void setMaterial(const ShaderPass& pass, const Shader& shader, const Material* material);

 private:
  unsigned program_ = 0;
  bool haveState_ = false;
  PassState state_;
  bool mirrored_ = false;
};

// Applies a pass's fixed-function state unconditionally.
void applyPassState(const PassState& s, bool mirrored);

// The vertex layout of streamed quads and particles: 12 floats a vertex (position 3, normal 3,
// uv 2, colour 4) in attributes 0 to 3 of the bound vertex array and buffer.
void setStreamedVertexLayout();

}  // namespace nm
