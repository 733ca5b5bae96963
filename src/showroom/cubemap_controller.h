#pragma once
// Real-time cube reflections: captures the surroundings of this object into cube textures a few
// faces a frame and publishes them as the global shader textures "_Cube" (plain), "_CubeHDR"
// (HDR, encoded as colour times a multiplier in alpha) and "_CubeBlurHDR" (blurred, encoded).
// While disabled it publishes `blankCubemap` under all three names instead.
#include <memory>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/data/asset.h"
#include "platform/render/material.h"
#include "platform/render/texture.h"

namespace nm {

class Camera;
class CubemapFace;

class CubemapController : public Component {
 public:
  // The value is the number of faces rendered per frame.
  enum class RefreshRate { Slow = 1, Medium = 2, Fast = 4, VeryFast = 6 };
  // Kept for content; every path draws the same way here.
  enum class RenderingPath { VertexLit = 0, Forward = 1, DeferredLighting = 2, DeferredShading = 3 };

  // ---- Settings (content fields)
  bool stopUpdate = false;
  int cubemapSize = 256;
  RefreshRate refreshRate = RefreshRate::Medium;
  float farClip = 100;
  float nearClip = 0.1f;
  RenderingPath renderingPath = RenderingPath::VertexLit;
  int colorSpace = 0;  // -1 uninitialised, 0 gamma, 1 linear: selects the encode pass
  int cullingMask = -1;
  bool shadowed = false;
  Asset<Texture> blankCubemap;
  Asset<Shader> antialiasingShader;
  Asset<Shader> encodeShader;
  Asset<Shader> cubeShader;
  Asset<Shader> quadShader;
  Asset<Shader> blurShader;
  Asset<Shader> shadowShader;
  // The lowest quality level at which the reflections are live; below it they are released and
  // the blank cube is published, as while disabled.
  int minQualityLevel = 0;

  void onEnable() override;
  void update() override;
  void onDisable() override;

  // ---- Read by tests and the dump
  int nextFace() const { return faceToRender; }
  bool live() const { return cubemap != nullptr; }
  const CubeRenderTexture* plainCube() const { return cubemapLdr.get(); }
  const CubeRenderTexture* hdrCube() const { return cubemap.get(); }
  const CubeRenderTexture* blurCube() const { return cubemapBlur.get(); }
  Camera* captureCamera() const;
  Camera* encodeCamera() const;

 private:
  void UpdateCubemap(int face);
  // The enable step's checks and creation; answers false (logged) when a check fails.
  bool setUp();
  void tearDown();
  bool qualityAllows() const;

  std::shared_ptr<Material> aaMat, encodeMat, cubeMat, quadMat, blurMat, shadowMat;
  std::shared_ptr<CubeRenderTexture> cubemapLdr, cubemap, cubemapBlur;
  std::shared_ptr<RenderTexture> rtHdr, rtBlurHdr, rtEncode, rtBlurEncode;
  Ref<GameObject> cubemapCamera;
  Ref<GameObject> cubemapCameraEncode;
  Ref<CubemapFace> cubemapFace;
  int faceToRender = 1;
  int encodeMatPass = 0;
};

}  // namespace nm
