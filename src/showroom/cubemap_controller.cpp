/*
 * Renders the surroundings one cube face at a time and turns each picture into a face of three
 * cubes: plain, encoded and blurred. setUp creates the cameras, targets, materials and cubes,
 * either on enabling or from update once the quality level permits it. update then passes faces in
 * rotation to UpdateCubemap, whose steps feed each other through shared render targets and so
 * depend on their order. tearDown undoes setUp, and a non-null cubemap is the sign that the set
 * exists.
 */
#include "showroom/cubemap_controller.h"

#include <algorithm>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/render/camera.h"
#include "platform/render/device.h"
#include "platform/render/gl_context.h"
#include "platform/render/graphics.h"
#include "showroom/cubemap_face.h"

namespace nm {

namespace {

// Capture orientation (pitch, yaw, roll) of each face, +X -X +Y -Y +Z -Z, and the axis along which
// the resampling cube is stretched so that its near face fills the encode camera's view.
const Vec3 kFaceAngles[6] = {{0, 90, 0}, {0, 270, 0}, {270, 0, 0}, {90, 0, 0}, {0, 0, 0}, {180, 0, 180}};
const Vec3 kFaceScale[6] = {{2, 1, 1}, {2, 1, 1}, {1, 2, 1}, {1, 2, 1}, {1, 1, 2}, {1, 1, 2}};

Vec3 faceAngles(int face) { return face >= 0 && face < 6 ? kFaceAngles[face] : Vec3(0); }

std::shared_ptr<Material> materialFor(const Asset<Shader>& s) { return std::make_shared<Material>(s.ptr); }

void publish(const std::shared_ptr<Texture>& plain, const std::shared_ptr<Texture>& hdr,
             const std::shared_ptr<Texture>& blur) {
  ShaderGlobals::setTexture("_Cube", plain);
  ShaderGlobals::setTexture("_CubeHDR", hdr);
  ShaderGlobals::setTexture("_CubeBlurHDR", blur);
}

}  // namespace

Camera* CubemapController::captureCamera() const {
  return cubemapCamera ? cubemapCamera->getComponent<Camera>() : nullptr;
}

Camera* CubemapController::encodeCamera() const {
  return cubemapCameraEncode ? cubemapCameraEncode->getComponent<Camera>() : nullptr;
}

bool CubemapController::qualityAllows() const {
  // A run without any picture (headless) has nothing to reflect and no device to check.
  if (!renderContextAvailable()) return false;
  // Without a current engine there is no quality level to compare, so only the render context
  // decides.
  return !Engine::hasCurrent() || engine().qualityLevel() >= minQualityLevel;
}

void CubemapController::onEnable() {
  // Too low a quality level leaves the component enabled, so that update can build the reflections
  // when the level rises. A failed setUp disables it instead, which stops further attempts.
  if (!qualityAllows()) return;
  if (!setUp()) setEnabled(false);
}

bool CubemapController::setUp() {
  const DeviceCaps& caps = deviceCaps();
  const char* failure = nullptr;
  // All checks come before the first creation, so a failure leaves nothing half built. The blur,
  // shadow and antialiasing shaders are not among the required ones.
  if (!cubeShader || !encodeShader || !quadShader)
    failure = "Not all shaders";
  else if (caps.shaderLevel < 30)
    failure = "Not supported Shader Model 3.0";
  else if (!caps.renderTextures)
    failure = "Not supported Render Textures";
  else if (!caps.halfFloatTargets)
    failure = "Not supported ARGBHalf(Floating-point) Render Textures";
  if (failure) {
    logInfo(failure);
    return false;
  }

  encodeMat = materialFor(encodeShader);
  cubeMat = materialFor(cubeShader);
  quadMat = materialFor(quadShader);
  blurMat = materialFor(blurShader);
  shadowMat = materialFor(shadowShader);

  // A size the device cannot make would leave the cubes incomplete: keep within its limits.
  const int size = std::clamp(cubemapSize, 1, std::max(1, std::min(caps.maxCubeMapSize, caps.maxTextureSize)));
  // The HDR target and its encoded copy share the cube's face size; the blur works at a fixed 256
  // by 256 whatever cubemapSize says.
  rtHdr = RenderTexture::create(size, size, 24, TextureFormat::RGBAHalf);
  rtEncode = RenderTexture::create(size, size, 24, TextureFormat::RGBA8);
  rtBlurHdr = RenderTexture::create(256, 256, 0, TextureFormat::RGBAHalf);
  rtBlurEncode = RenderTexture::create(256, 256, 24, TextureFormat::RGBA8);

  // The capture camera: renders the surroundings one face at a time, only when asked. Its
  // target is half-float already, so the picture keeps its HDR values without an extra pass.
  GameObject* capture = engine().createObject("cubemapCamera_", &gameObject());
  capture->setName("cubemapCamera_" + std::to_string(capture->id().index));
  capture->setLocalPosition(Vec3(0));
  capture->setLocalRotation(Quat(1, 0, 0, 0));
  auto& cc = capture->addComponent<Camera>();
  // Six square views of 90 degrees meet exactly at their edges and cover all directions.
  cc.fieldOfView = 90;
  cc.aspect = 1;
  cc.backgroundColor = {0, 0, 0, 1};
  cc.setTargetTexture(rtHdr);
  // A disabled camera takes no part in the regular frame; UpdateCubemap calls its render itself.
  cc.setEnabled(false);
  cubemapCamera = capture;

  // The encode camera: sees only this object's layer (the resampling cube) and writes cube faces
  // through its CubemapFace's quads.
  GameObject* encode = engine().createObject("cubemapCameraRgbm_", &gameObject());
  encode->setName("cubemapCameraRgbm_" + std::to_string(encode->id().index));
  encode->setLocalPosition(Vec3(0));
  encode->setLocalRotation(Quat(1, 0, 0, 0));
  encode->setLayer(gameObject().layer());
  auto& ec = encode->addComponent<Camera>();
  // The mask has one bit per layer, so an object on layer 8 gives 256. The resampling cube takes
  // its layer from this same object and stays visible to the camera.
  ec.cullingMask = 1 << gameObject().layer();
  ec.clearFlags = ClearFlags::Nothing;
  ec.fieldOfView = 45;
  ec.aspect = 1;
  ec.setTargetTexture(rtEncode);
  ec.depth = 24;
  ec.setEnabled(false);
  cubemapCameraEncode = encode;
  auto& face = encode->addComponent<CubemapFace>();
  // Both materials must be set before Create, which hands matCube to the cube's renderer.
  face.matCube.ptr = cubeMat;
  face.matQuad.ptr = quadMat;
  face.Create();
  cubemapFace = &face;

  cubemapLdr = CubeRenderTexture::create(size, 24, TextureFormat::RGBA8);
  cubemap = CubeRenderTexture::create(size, 24, TextureFormat::RGBA8);
  cubemapBlur = CubeRenderTexture::create(128, 24, TextureFormat::RGBA8);
  publish(cubemapLdr, cubemap, cubemapBlur);
  if (antialiasingShader) aaMat = materialFor(antialiasingShader);
  // The resampling cube shows the encoded cube, and this is what the blur step later photographs.
  cubeMat->setTexture("_CubeStatic", cubemap);
  return true;
}

void CubemapController::update() {
  // The level is checked every frame: a drop releases the textures and cameras once, and a rise
  // builds them again below.
  if (!qualityAllows()) {
    if (live()) tearDown();
    return;
  }
  if (!live() && !setUp()) {
    setEnabled(false);
    return;
  }
  // Only the value 1 selects pass 1; both 0 and -1 use pass 0.
  encodeMatPass = colorSpace == 1 ? 1 : 0;
  const int faces = static_cast<int>(refreshRate);
  if (stopUpdate || faces < 1) return;
  // faceToRender carries over between frames. At the Medium rate, starting from 1, the frames draw
  // faces 1 and 2, then 3 and 4, then 5 and 0, so a full turn takes three frames.
  for (int i = 0; i < faces; ++i) {
    UpdateCubemap(faceToRender);
    faceToRender = faceToRender < 5 ? faceToRender + 1 : 0;
  }
}

void CubemapController::UpdateCubemap(int face) {
  // The face mask limits each cube write to one face: face 3 gives 8, and the other five faces
  // keep their earlier pictures.
  const int bit = 1 << face;
  if (Camera* cc = captureCamera()) {
    cc->farClipPlane = farClip;
    cc->nearClipPlane = nearClip;
    cc->cullingMask = cullingMask;
    cc->gameObject().setEulerAngles(faceAngles(face));
    cc->render();
  }
  if (aaMat) Graphics::blit(rtHdr.get(), rtHdr.get(), aaMat.get());
  // Face 3 is -Y, captured with a pitch of 90 degrees, so the shadow pass touches only the
  // downward view.
  if (face == 3 && shadowed && shadowMat) Graphics::blit(rtHdr.get(), rtHdr.get(), shadowMat.get());

  CubemapFace* quad = cubemapFace.get();
  Camera* ec = encodeCamera();
  if (!quad || !ec) return;
  if (GameObject* c = quad->cube.get()) {
    c->setLocalEulerAngles(faceAngles(face) + Vec3(0, 0, 180));
    // The stretch follows the axis this face looks along; faces 0 and 1, for example, double x.
    c->setLocalScale(face >= 0 && face < 6 ? kFaceScale[face] : Vec3(1));
  }

  // The quad is drawn by CubemapFace after the encode camera's render. The flag is up only around
  // the cube writes, since the plain render further down must show the resampling cube and not the
  // quad.
  quad->renderQuad = true;
  quadMat->setTexture("_MainTex", rtHdr);
  ec->renderToCubemap(*cubemapLdr, bit);
  quad->renderQuad = false;

  // Encoding comes after the plain cube is written, because that cube takes the unencoded picture
  // from rtHdr.
  Graphics::blit(rtHdr.get(), rtEncode.get(), encodeMat.get(), encodeMatPass);

  quad->renderQuad = true;
  quadMat->setTexture("_MainTex", rtEncode);
  ec->renderToCubemap(*cubemap, bit);
  quad->renderQuad = false;

  // This render looks at the resampling cube and so reads the encoded cube, including the face
  // just written. Moving it before that write would blur the face's previous picture.
  ec->setTargetTexture(rtBlurHdr);
  ec->render();

  // The blur step is 1.66 texels in texture coordinates: 1.66 / 256 is about 0.0065.
  blurMat->setFloat("blurSize", 1.66f / static_cast<float>(rtBlurHdr->width()));
  for (int i = 0; i < 2; ++i) {
    Graphics::blit(rtBlurHdr.get(), rtBlurHdr.get(), blurMat.get(), 0);
    Graphics::blit(rtBlurHdr.get(), rtBlurHdr.get(), blurMat.get(), 1);
  }
  Graphics::blit(rtBlurHdr.get(), rtBlurEncode.get(), encodeMat.get(), encodeMatPass);

  quadMat->setTexture("_MainTex", rtBlurEncode);
  // The quad samples from 0.405 to 0.595, the middle 19 percent of the blurred picture in each
  // direction.
  quad->offset = 0.405f;
  quad->renderBlurQuad = true;
  quad->renderQuad = true;
  ec->renderToCubemap(*cubemapBlur, bit);
  quad->renderQuad = false;
  // Left set, this flag would make the next face's plain and encoded quads use the inset and pass
  // 1.
  quad->renderBlurQuad = false;
}

void CubemapController::tearDown() {
  // The blank cube replaces the global textures before the cubes behind them are let go. Every
  // step here tolerates empty members, so a second call or one after a failed setUp does no harm.
  // faceToRender is kept, and a later setUp continues with the face that was due.
  publish(blankCubemap.ptr, blankCubemap.ptr, blankCubemap.ptr);
  rtHdr.reset();
  rtBlurHdr.reset();
  rtEncode.reset();
  rtBlurEncode.reset();
  // The cube is reached through the face component, so this must happen before the encode camera's
  // object, which carries that component, is destroyed.
  if (cubemapFace)
    if (GameObject* c = cubemapFace->cube.get()) engine().destroy(c);
  if (GameObject* o = cubemapCamera.get()) engine().destroy(o);
  if (GameObject* o = cubemapCameraEncode.get()) engine().destroy(o);
  cubemapCamera = nullptr;
  cubemapCameraEncode = nullptr;
  cubemapFace = nullptr;
  cubemapLdr.reset();
  cubemap.reset();
  cubemapBlur.reset();
  aaMat.reset();
  encodeMat.reset();
  cubeMat.reset();
  quadMat.reset();
  blurMat.reset();
  shadowMat.reset();
}

void CubemapController::onDisable() { tearDown(); }

}  // namespace nm
