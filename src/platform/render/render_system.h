#pragma once
// The render system: in the render step of each frame it draws the sun's shadow map, every
// enabled camera by ascending depth into its target (or the final frame), their image effects,
// then the overlay drawers (retained UI, immediate GUI, developer overlay) on top of the final
// frame. Main thread; needs its GL context current.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/system.h"
#include "platform/render/gpu_state.h"
#include "platform/render/quality.h"
#include "platform/render/static_batch.h"
#include "platform/render/stats.h"
#include "platform/render/texture.h"

namespace nm {

class Camera;
class Engine;
class GlContext;
class Material;
class Mesh;
class ShadowMap;
struct DrawItem;

// Where drawing goes: a framebuffer and its size in pixels.
struct RenderTarget {
  unsigned fbo = 0;
  int width = 0, height = 0;
};

class RenderSystem : public System {
 public:
  explicit RenderSystem(GlContext& context);
  ~RenderSystem() override;
  static RenderSystem* current();

  int order() const override { return 100; }
  void beginFrame() override;
  void render() override;
  void onQualityChanged(int level) override;

  // Overlays draw after the 3D picture, into the final frame at full resolution, in the order
  // added (the UI adds its draw-data renderer here). Answers an id for removeOverlay.
  int addOverlay(std::function<void()> draw);
  void removeOverlay(int id);

  void setQualityTable(std::vector<RenderQuality> table);
  const RenderQuality& quality() const { return quality_; }
  const RenderStats& stats() const { return stats_; }
  // The statistics of the last finished frame (stats() is the frame being drawn while it draws).
  const RenderStats& lastFrameStats() const { return lastStats_; }
  void setMeasureGpu(bool on) { measureGpu_ = on; }
  // Skips drawing (a minimised window); frames still advance.
  void setPaused(bool on) { paused_ = on; }
  GlContext& context() { return context_; }
  // The final frame's framebuffer and size.
  RenderTarget frameTarget() const;

  // ---- For cameras, blits and immediate drawing
  void renderCamera(Camera& camera);
  bool renderCameraToCube(Camera& camera, CubeRenderTexture& cube, int faceMask);
  std::shared_ptr<RenderTexture> getTemporary(int w, int h, int depthBits, TextureFormat format);
  void releaseTemporary(const std::shared_ptr<RenderTexture>& t);
  // The framebuffer being drawn into now (a camera's target while it renders, else the frame).
  RenderTarget activeTarget() const { return active_; }
  Rect activeViewport() const { return activeViewport_; }
  bool activeTargetMirrored() const { return mirrored_; }
  // Where blit(…, nullptr) writes: the image-effect chain's output, else the final frame.
  void blitOutput(RenderTarget& target, Rect& viewport) const;
  // Binds a target for drawing with the given viewport (pixels).
  void bindTarget(const RenderTarget& t, const Rect& viewport);
  GpuState& gpu() { return gpu_; }
  ViewUniforms& viewUniforms() { return view_; }
  void countDraw(int64_t triangles) {
    ++stats_.drawCalls;
    stats_.triangles += triangles;
  }

 private:
  struct Temporary {
    std::shared_ptr<RenderTexture> texture;
    bool inUse = false;
    uint64_t lastUsed = 0;
  };
  struct Overlay {
    int id;
    std::function<void()> draw;
  };

  void setupView(Camera& camera, const Mat4& view, const Mat4& proj, const RenderTarget& target);
  void drawScene(Camera& camera, bool mirrored);
  void drawSky(Camera& camera, bool mirrored);
  void drawParticles(Camera& camera, bool mirrored);
  void renderCameraInto(Camera& camera, const RenderTarget& target, const Rect& viewport, const Mat4& view,
                        const Mat4& proj, bool mirrored, bool allowEffects);
  void clearTarget(Camera& camera, const Rect& viewport);
  void renderShadows();
  RenderTarget screenTarget();

  static RenderSystem* current_;
  GlContext& context_;
  GpuState gpu_;
  ViewUniforms view_;
  std::unique_ptr<ShadowMap> shadow_;
  std::vector<RenderQuality> table_;
  RenderQuality quality_;
  RenderStats stats_;
  RenderStats lastStats_;
  bool measureGpu_ = false;
  bool paused_ = false;
  bool inFrame_ = false;
  std::vector<Overlay> overlays_;
  int nextOverlay_ = 1;
  std::vector<Temporary> temporaries_;
  uint64_t frame_ = 0;
  std::vector<Camera*> cameraOrder_;
  std::vector<DrawItem> items_;
  std::vector<StaticBatch::Run> runs_;  // a batch group's runs, while drawScene lists them
  std::vector<std::pair<const Material*, float>> groupNearest_;  // drawScene's, kept for its capacity
  std::vector<float> particleVerts_;
  std::vector<uint32_t> particleIndices_;
  std::shared_ptr<Mesh> quad_;
  unsigned emptyVao_ = 0;
  unsigned particleVao_ = 0, particleVbo_ = 0, particleIbo_ = 0;
  std::shared_ptr<RenderTexture> scaledFrame_;
  RenderTarget active_;
  Rect activeViewport_;
  RenderTarget chainOut_;     // where blit(…, nullptr) writes during an image-effect chain
  Rect chainViewport_;
  bool inChain_ = false;
  bool mirrored_ = false;
  std::shared_ptr<Material> particleAlpha_, particleAdd_, fallback_;
};

// Makes a render system for the context and adds it to the engine.
RenderSystem* addRenderSystem(Engine& engine, GlContext& context);

}  // namespace nm
