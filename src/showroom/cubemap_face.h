#pragma once
// The encode camera's helper for the cube reflections: owns the small resampling cube that shows
// the HDR cube to the blur, and after each render of its camera draws one full-screen quad of
// `matQuad` (the plain pass 0, or pass 1 showing the inset centre of a blurred picture).
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/data/asset.h"
#include "platform/render/camera_hooks.h"
#include "platform/render/material.h"

namespace nm {

class CubemapFace : public Component, public CameraHook {
 public:
  Asset<Material> matCube;  // the resampling cube's material
  Asset<Material> matQuad;  // the quad's material ("_MainTex" is what it shows)
  bool renderQuad = false;
  bool renderBlurQuad = false;
  Ref<GameObject> cube;
  float offset = 0;  // texture-coordinate inset of the blurred quad

  // Builds the resampling cube under this object (once).
  void Create();
  // The resampling cube shows only in this camera's renders: no other camera ever draws it,
  // whatever its culling mask.
  void onPreRender(Camera& camera) override;
  void onPostRender(Camera& camera) override;
};

}  // namespace nm
