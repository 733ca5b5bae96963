#pragma once
// HDR bloom and tone mapping on a camera: measures the picture's average luminance, lets an
// adapted luminance follow it, extracts what is brighter than the threshold, blurs it into a
// bloom image and composes bloom and the tone-mapped picture. A fixed chain of full-screen passes
// of one effect shader; sample offsets and weights are worked out here and uploaded as vectors
// "avSampleOffsets0..7" (two offsets each) and "avSampleWeights0..15".
#include <array>
#include <memory>

#include "platform/core/component.h"
#include "platform/data/asset.h"
#include "platform/render/camera_hooks.h"
#include "platform/render/material.h"
#include "platform/render/texture.h"

namespace nm {

class PostProcessing : public Component, public ImageEffect {
 public:
  // ---- Settings (content fields)
  float keyValue = 1;          // "_MiddleGray": 1 keeps an average picture at mid grey
  float adaptaionSpeed = 1;    // "_AdaptaionSpeed", per second
  float gammaValue = 2.2f;     // "_GammaValue"
  float offsetValue = 0.002f;  // "_Offset"
  float bloomScale = 1;        // "_BloomScale"
  float bloomSize = 1;         // bloom blur step in source pixels
  float bloomThreshold = 1;    // "_BrightPassThreshold"; "_BrightPassOffset" is twice it
  Asset<Shader> shader;        // the effect shader, passes 1 to 12
  // The lowest quality level at which the effect acts; below it the camera renders plainly and
  // everything the effect made is released.
  int minQualityLevel = 0;

  static constexpr int samples = 16;

  void onRenderImage(RenderTexture* source, RenderTexture* destination) override;
  // Below minQualityLevel the camera renders straight to its target: no full-size picture to
  // hold and copy for an effect that would only pass it on.
  bool wantsImage() const override { return qualityAllows(); }
  // Makes the material and every texture for a source of this size (pixels).
  void Create(Vec2 size);
  void update() override;
  void onDisable() override;

  // ---- Read by tests and the dump
  const RenderTexture* sourceScaledTexture() const { return sourceScaled.get(); }
  const RenderTexture* adaptedLuminance() const { return adaptedLuminanceCur.get(); }
  const Material* effectMaterial() const { return material.get(); }

 private:
  using Offsets = std::array<Vec2, samples>;
  using Weights = std::array<Vec4, samples>;
  static void GetSampleOffsets_DownScale4x4(int width, int height, Offsets& offsets);
  static void GetSampleOffsets_DownScale2x2(int width, int height, Offsets& offsets);
  static void GetSampleOffsets_GaussBlur5x5(int width, int height, Offsets& offsets, Weights& weights,
                                            float multiplier);
  static float GaussianDistribution(float x, float y, float rho);
  void SetSampleOffsets(const Offsets& offsets);
  void SetSampleWeights(const Weights& weights);

  void DownSample4x(RenderTexture& source, RenderTexture& destination);
  void MeasureLuminance();
  void CalculateAdaptation();
  void SourceScaledToBrightPass();
  void BrightPassToBloomSource();
  void RenderBloom();
  void release();
  bool qualityAllows() const;

  std::shared_ptr<Material> material;
  std::shared_ptr<RenderTexture> sourceScaled;
  std::shared_ptr<RenderTexture> brightPass;
  std::shared_ptr<RenderTexture> adaptedLuminanceCur;
  std::shared_ptr<RenderTexture> adaptedLuminanceLast;
  std::shared_ptr<RenderTexture> bloomSource;
  std::array<std::shared_ptr<RenderTexture>, 3> bloom;
  std::array<std::shared_ptr<RenderTexture>, 4> toneMap;
  bool madeHdr_ = false;  // whether Create switched the camera to HDR
  // Scratch arrays, reused every frame.
  Offsets offsets_{};
  Weights weights_{};
};

}  // namespace nm
