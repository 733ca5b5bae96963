#pragma once
// Steps that components on a camera's object get while that camera renders. A component type
// inherits one of these beside Component; disabled components get no calls.
namespace nm {

class Camera;
class RenderTexture;

class CameraHook {
 public:
  virtual ~CameraHook() = default;
  // Before the camera clears and draws.
  virtual void onPreRender(Camera& /*camera*/) {}
  // After the scene is drawn, before image effects, with the camera's target bound: immediate
  // drawing (Immediate::) lands in the camera's picture.
  virtual void onPostRender(Camera& /*camera*/) {}
};

// An image effect: after the camera renders, each effect on its object, in component order,
// gets the picture so far (`source`) and writes the next one (`destination`). The last effect's
// destination is nullptr: the camera's own target, written with Graphics::blit(src, nullptr, ...).
// An effect that does not write its destination leaves it as it was. A camera with `hdr` hands
// its effects half-float sources. Effects are skipped at quality levels without post effects.
// An effect that answers false from wantsImage() is passed over for that frame, as if it were
// switched off: a camera left with no effect (and no `hdr`) draws straight into its target, with
// no intermediate picture to hold and copy.
class ImageEffect {
 public:
  virtual ~ImageEffect() = default;
  virtual void onRenderImage(RenderTexture* source, RenderTexture* destination) = 0;
  virtual bool wantsImage() const { return true; }
};

}  // namespace nm
