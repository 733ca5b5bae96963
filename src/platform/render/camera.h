#pragma once
// A camera: renders the scene from its object's pose into its target (a render texture, a cube
// face, or the final frame) each frame while enabled, in ascending depth; or once, on demand.
// The camera's object looks along its +z axis with +y up.
#include <memory>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/data/asset.h"

namespace nm {

class RenderTexture;
class CubeRenderTexture;

enum class ClearFlags { Skybox = 0, SolidColor = 1, Depth = 2, Nothing = 3 };

class Camera : public Component {
 public:
  // ---- Settings (content fields)
  float fieldOfView = 60;     // vertical, degrees
  float nearClipPlane = 0.3f;  // metres
  float farClipPlane = 1000;
  bool orthographic = false;
  float orthographicSize = 5;  // half the view height in metres
  float aspect = 0;            // width / height; 0 follows the viewport
  Rect rect{0, 0, 1, 1};       // viewport, normalised, origin bottom left
  float depth = 0;             // lower depths render first
  ClearFlags clearFlags = ClearFlags::Skybox;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
  int cullingMask = -1;        // bit n draws layer n
  Asset<RenderTexture> targetTexture;
  bool hdr = false;            // renders into a half-float target that its image effects receive

  // ---- Run time
  void setTargetTexture(std::shared_ptr<RenderTexture> t);
  RenderTexture* target() const;
  // The viewport in pixels of the current target, origin bottom left. Setting it stores the
  // equivalent normalised rect for the target's size now.
  Rect pixelRect() const;
  void setPixelRect(Rect px);
  int pixelWidth() const;
  int pixelHeight() const;
  float effectiveAspect() const;

  // Renders now into the target, whether or not the camera is enabled (a disabled camera renders
  // only when asked). Nothing happens without a render system.
  void render();
  // Renders the six directions (bits of faceMask: bit f for face f, +X -X +Y -Y +Z -Z) from the
  // camera's position into the cube, 90 degrees wide. Answers false without a render system.
  bool renderToCubemap(CubeRenderTexture& cube, int faceMask = 63);

  Mat4 worldToCameraMatrix() const;      // GL eye space (looks along -z)
  Mat4 projectionMatrix() const;          // for the current viewport
  Vec3 worldToScreenPoint(Vec3 world) const;  // pixels (origin bottom left), z = metres ahead
  // A world ray through a pixel (origin bottom left): origin and unit direction.
  void screenPointToRay(Vec2 pixel, Vec3& origin, Vec3& direction) const;

  // The enabled camera tagged "MainCamera" on an active object (the audio listener follows it).
  static Camera* main();

  void onEnable() override;
  void onDisable() override;
  ~Camera() override;

 private:
  std::shared_ptr<RenderTexture> runtimeTarget_;
  bool hasRuntimeTarget_ = false;
};

}  // namespace nm
