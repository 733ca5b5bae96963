#pragma once
// The sun's shadow map: one depth texture covering a box around a focus point (ahead of the main
// camera), rendered from the sun's direction with an orthographic projection.
#include <vector>

#include "platform/core/math.h"
#include "platform/render/static_batch.h"

namespace nm {

class MeshRenderer;
class RenderSystem;

class ShadowMap {
 public:
  ~ShadowMap();
  // (Re)allocates the depth texture; size in texels per side.
  void ensure(int size);
  // Where the main camera is and its projection: how big a caster looks in the picture its
  // shadow falls in, which picks the caster's mesh detail.
  struct Viewer {
    Vec3 eye{0};
    Mat4 proj{1};
    bool present = false;  // without one, casters draw their full meshes
  };
  // Draws the casters: the static batches' shadow-casting groups, then the renderers drawn on
  // their own. `toSun` points toward the sun; the box is `radius` around `focus`. Answers the
  // number of draws.
  int render(RenderSystem& rs, const std::vector<StaticBatch*>& batches, const std::vector<MeshRenderer*>& renderers,
             Vec3 toSun, Vec3 focus, float radius, const Viewer& viewer);
  // World to shadow-map coordinates (x, y in 0..1, z the depth to compare).
  const Mat4& matrix() const { return matrix_; }
  unsigned texture() const { return texture_; }
  int size() const { return size_; }

 private:
  unsigned texture_ = 0, fbo_ = 0;
  int size_ = 0;
  Mat4 matrix_{1};
  std::vector<StaticBatch::Run> runs_;
};

}  // namespace nm
