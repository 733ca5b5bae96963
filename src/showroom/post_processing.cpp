/*
 * Adds bloom and exposure that adapts to the scene's brightness to a camera's picture.
 * onRenderImage creates the targets at need, shrinks the picture to a quarter, measures its
 * luminance, adapts the exposure, extracts and blurs the bright parts, and composes everything
 * into the destination. All passes share one material, so a value set for one pass stays in force
 * until another replaces it, and each step sets its offsets, weights or second texture before its
 * blit. offsets_ and weights_ are scratch space refilled by the steps that use them.
 */
#include "showroom/post_processing.h"

#include <cmath>
#include <numbers>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/render/camera.h"
#include "platform/render/graphics.h"

namespace nm {

namespace {

// Property names built once: the passes upload them every frame.
const std::string& offsetName(int k) {
  static const auto names = [] {
    std::array<std::string, 8> n;
    for (int i = 0; i < 8; ++i) n[i] = "avSampleOffsets" + std::to_string(i);
    return n;
  }();
  return names[k];
}

const std::string& weightName(int k) {
  static const auto names = [] {
    std::array<std::string, 16> n;
    for (int i = 0; i < 16; ++i) n[i] = "avSampleWeights" + std::to_string(i);
    return n;
  }();
  return names[k];
}

std::shared_ptr<RenderTexture> halfTarget(int w, int h) {
  // Small pictures can divide down to zero, as 3 / 4 does, so each side is kept at one pixel or
  // more.
  return RenderTexture::create(std::max(1, w), std::max(1, h), 0, TextureFormat::RGBAHalf);
}

}  // namespace

// Fills a 4 by 4 grid centred on the sampled point, with spacing of one texel of the given size.
// At a width of 100 the x offsets are -0.015, -0.005, 0.005 and 0.015.
void PostProcessing::GetSampleOffsets_DownScale4x4(int width, int height, Offsets& offsets) {
  offsets.fill(Vec2(0));
  const float tu = 1.0f / static_cast<float>(width), tv = 1.0f / static_cast<float>(height);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) offsets[4 * y + x] = Vec2((x - 1.5f) * tu, (y - 1.5f) * tv);
}

void PostProcessing::GetSampleOffsets_DownScale2x2(int width, int height, Offsets& offsets) {
  // Only the first four entries are used here; clearing keeps offsets of an earlier, larger
  // pattern from being uploaded with them.
  offsets.fill(Vec2(0));
  const float tu = 1.0f / static_cast<float>(width), tv = 1.0f / static_cast<float>(height);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) offsets[2 * y + x] = Vec2((x - 0.5f) * tu, (y - 0.5f) * tv);
}

// The leading factor is the same for every point with the same rho, so it cancels when the blur
// divides its weights by their total. rho must not be zero.
float PostProcessing::GaussianDistribution(float x, float y, float rho) {
  const float g = 1.0f / std::sqrt(2.0f * std::numbers::pi_v<float> * rho * rho);
  return g * std::exp(-(x * x + y * y) / (2 * rho * rho));
}

void PostProcessing::GetSampleOffsets_GaussBlur5x5(int width, int height, Offsets& offsets, Weights& weights,
                                                   float multiplier) {
  offsets.fill(Vec2(0));
  weights.fill(Vec4(0));
  const float tu = 1.0f / static_cast<float>(width), tv = 1.0f / static_cast<float>(height);
  float total = 0;
  int index = 0;
  for (int x = -2; x <= 2; ++x)
    for (int y = -2; y <= 2; ++y) {
      // Dropping the corners leaves a diamond of 1 + 4 + 8 = 13 samples, which fits the 16 slots;
      // a full 5 by 5 grid would need 25.
      if (std::abs(x) + std::abs(y) > 2) continue;
      offsets[index] = Vec2(x * tu, y * tv);
      const float w = GaussianDistribution(static_cast<float>(x), static_cast<float>(y), 1);
      weights[index] = Vec4(w);
      total += w;
      ++index;
    }
  // After the division the weights add up to multiplier, so 1 keeps the brightness. The centre
  // sample then weighs about 0.184.
  for (int i = 0; i < index; ++i) weights[i] = weights[i] / total * multiplier;
}

// Two offsets travel in each vector: avSampleOffsets1 carries offsets 2 and 3. Eight vectors hold
// all 16.
void PostProcessing::SetSampleOffsets(const Offsets& offsets) {
  for (int k = 0; k < 8; ++k)
    material->setVector(offsetName(k),
                        Vec4(offsets[2 * k].x, offsets[2 * k].y, offsets[2 * k + 1].x, offsets[2 * k + 1].y));
}

void PostProcessing::SetSampleWeights(const Weights& weights) {
  for (int k = 0; k < 16; ++k) material->setVector(weightName(k), weights[k]);
}

void PostProcessing::Create(Vec2 size) {
  if (Camera* camera = gameObject().getComponent<Camera>()) {
    // The flag remembers that HDR was switched on here. The "or" keeps it through a repeated
    // Create, when the camera already reports HDR.
    madeHdr_ = madeHdr_ || !camera->hdr;
    camera->hdr = true;
  }
  material = shader ? std::make_shared<Material>(shader.ptr) : nullptr;
  const int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
  // For a 1920 by 1080 picture the scaled source is 480 by 270, the bright pass 482 by 272 and the
  // bloom targets 242 by 137.
  sourceScaled = halfTarget(w / 4, h / 4);
  brightPass = halfTarget(w / 4 + 2, h / 4 + 2);
  bloomSource = halfTarget(w / 8 + 2, h / 8 + 2);
  for (auto& b : bloom) b = halfTarget(w / 8 + 2, h / 8 + 2);
  // The luminance chain has sides of 1, 4, 16 and 64 pixels, with the single pixel at index 0.
  for (int i = 0; i < 4; ++i) toneMap[i] = halfTarget(1 << (2 * i), 1 << (2 * i));
  adaptedLuminanceCur = halfTarget(1, 1);
  adaptedLuminanceLast = halfTarget(1, 1);
  // Both adapted luminances start from the shader's initial value, so the first frames adapt
  // from a known exposure instead of from whatever a new texture holds.
  if (material) {
    Graphics::blit(nullptr, adaptedLuminanceCur.get(), material.get(), 12);
    Graphics::blit(nullptr, adaptedLuminanceLast.get(), material.get(), 12);
  }
}

bool PostProcessing::qualityAllows() const {
  return !Engine::hasCurrent() || engine().qualityLevel() >= minQualityLevel;
}

void PostProcessing::update() {
  // sourceScaled stands for the whole set of targets. Releasing clears it, so onRenderImage builds
  // the set again once the quality level permits.
  if (!qualityAllows() && sourceScaled) release();
}

void PostProcessing::onRenderImage(RenderTexture* source, RenderTexture* destination) {
  if (!source) return;
  if (!qualityAllows()) {
    Graphics::blit(source, destination);
    return;
  }
  if (!sourceScaled) Create(Vec2(source->width(), source->height()));
  if (!material) return;

  // Pass 11 rewrites the source in place, so both the measuring steps and the final composition
  // read its result.
  Graphics::blit(source, source, material.get(), 11);
  DownSample4x(*source, *sourceScaled);
  MeasureLuminance();
  CalculateAdaptation();
  SourceScaledToBrightPass();
  BrightPassToBloomSource();
  RenderBloom();

  // Written after the passes above: they use last frame's values (the shader's defaults in the
  // first frame); the composition below uses this frame's.
  material->setTexture("_SecondTex", adaptedLuminanceCur);
  material->setFloat("_MiddleGray", keyValue);
  material->setFloat("_AdaptaionSpeed", adaptaionSpeed);
  material->setFloat("_GammaValue", gammaValue);
  material->setFloat("_Offset", offsetValue);
  material->setTexture("_BloomSourceTex", bloomSource);
  material->setTexture("_BloomTex", bloom[0]);
  material->setFloat("_BloomScale", bloomScale);
  // Dividing by the picture's size turns bloomSize from pixels into texture coordinates: 2 at a
  // height of 1080 gives about 0.00185.
  material->setFloat("_BloomBlurSizeV", bloomSize / static_cast<float>(source->height()));
  material->setFloat("_BloomBlurSizeH", bloomSize / static_cast<float>(source->width()));
  material->setFloat("_BrightPassThreshold", bloomThreshold);
  material->setFloat("_BrightPassOffset", 2 * bloomThreshold);
  Graphics::blit(source, destination, material.get(), 5);
}

void PostProcessing::DownSample4x(RenderTexture& source, RenderTexture& destination) {
  GetSampleOffsets_DownScale4x4(source.width(), source.height(), offsets_);
  SetSampleOffsets(offsets_);
  Graphics::blit(&source, &destination, material.get(), 2);
}

void PostProcessing::MeasureLuminance() {
  offsets_.fill(Vec2(0));
  const float w = static_cast<float>(toneMap[3]->width()), h = static_cast<float>(toneMap[3]->height());
  int index = 0;
  // The nine offsets lie a third of a target texel apart, 1 / 192 for the 64 pixel target, so
  // together they cover the area of one target texel. The remaining entries stay zero.
  for (int x = -1; x <= 1; ++x)
    for (int y = -1; y <= 1; ++y) offsets_[index++] = Vec2(x / (3 * w), y / (3 * h));
  SetSampleOffsets(offsets_);
  Graphics::blit(sourceScaled.get(), toneMap[3].get(), material.get(), 1);
  // Two rounds take the luminance from 64 to 16 and from 16 to 4 pixels; the last step to one
  // pixel uses its own pass.
  for (int i = 2; i >= 1; --i) {
    GetSampleOffsets_DownScale4x4(toneMap[i]->width(), toneMap[i]->height(), offsets_);
    SetSampleOffsets(offsets_);
    Graphics::blit(toneMap[i + 1].get(), toneMap[i].get(), material.get(), 2);
  }
  // At 4 texels the offsets are -0.375, -0.125, 0.125 and 0.375. Around the centre at 0.5 they hit
  // the middle of all 16 texels.
  GetSampleOffsets_DownScale4x4(toneMap[1]->width(), toneMap[1]->height(), offsets_);
  SetSampleOffsets(offsets_);
  Graphics::blit(toneMap[1].get(), toneMap[0].get(), material.get(), 3);
}

void PostProcessing::CalculateAdaptation() {
  // After the swap the last frame's result is the input and the older texture is overwritten, so
  // the pass never reads the texture it writes.
  std::swap(adaptedLuminanceCur, adaptedLuminanceLast);
  material->setTexture("_SecondTex", toneMap[0]);
  material->setFloat("_ElapsedTime", Engine::hasCurrent() ? static_cast<float>(engine().clock().deltaTime()) : 0);
  Graphics::blit(adaptedLuminanceLast.get(), adaptedLuminanceCur.get(), material.get(), 4);
}

void PostProcessing::SourceScaledToBrightPass() {
  // The slot still holds the measured luminance from CalculateAdaptation, so it must be switched
  // to the adapted one, which has to be computed first.
  material->setTexture("_SecondTex", adaptedLuminanceCur);
  Graphics::blit(sourceScaled.get(), brightPass.get(), material.get(), 6);
}

void PostProcessing::BrightPassToBloomSource() {
  // The bright pass is blurred before it is halved, and the offsets are then replaced by the 2 by
  // 2 pattern for the smaller target.
  GetSampleOffsets_GaussBlur5x5(brightPass->width(), brightPass->height(), offsets_, weights_, 1);
  SetSampleOffsets(offsets_);
  SetSampleWeights(weights_);
  Graphics::blit(brightPass.get(), brightPass.get(), material.get(), 7);
  GetSampleOffsets_DownScale2x2(brightPass->width(), brightPass->height(), offsets_);
  SetSampleOffsets(offsets_);
  Graphics::blit(brightPass.get(), bloomSource.get(), material.get(), 8);
}

void PostProcessing::RenderBloom() {
  GetSampleOffsets_GaussBlur5x5(bloomSource->width(), bloomSource->height(), offsets_, weights_, 1);
  SetSampleOffsets(offsets_);
  SetSampleWeights(weights_);
  // The picture moves from bloom[2] through bloom[1] to bloom[0], which the composition reads.
  // Each pass writes a different texture from the one it samples.
  Graphics::blit(bloomSource.get(), bloom[2].get(), material.get(), 7);
  Graphics::blit(bloom[2].get(), bloom[1].get(), material.get(), 9);
  Graphics::blit(bloom[1].get(), bloom[0].get(), material.get(), 10);
}

void PostProcessing::release() {
  material.reset();
  bloomSource.reset();
  sourceScaled.reset();
  adaptedLuminanceCur.reset();
  adaptedLuminanceLast.reset();
  for (auto& t : toneMap) t.reset();
  for (auto& t : bloom) t.reset();
  brightPass.reset();
  // A camera that rendered plainly before the effect made it HDR goes back to plain.
  if (madeHdr_)
    if (Camera* camera = gameObject().getComponent<Camera>()) camera->hdr = false;
  // Clearing the flag lets the next Create judge the camera's own HDR setting afresh.
  madeHdr_ = false;
}

void PostProcessing::onDisable() { release(); }

}  // namespace nm
