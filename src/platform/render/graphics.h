#pragma once
// Drawing outside the scene walk: full-screen passes (blits), temporary render textures, and
// immediate quads. Main thread, with a render system present (otherwise the calls do nothing).
#include <memory>

#include "platform/core/math.h"
#include "platform/render/texture.h"

namespace nm {

class Material;

namespace Graphics {
// Draws a full-screen pass that reads `source` as "_MainTex" (and "_MainTex_TexelSize" =
// 1/w, 1/h, w, h) through pass `pass` of `material` into `destination`. No material: a plain
// copy. No source: the pass draws without one (the material's own "_MainTex" stays). No
// destination: inside an image effect, the camera's own target; otherwise the final frame. The
// same texture in and out is applied through a temporary: a pass without blending is drawn into
// it and the two trade colour pictures (the texture keeps its depth buffer; its filtering and
// wrap settings become the temporary's), a blending pass reads a copy. The pass's blend mode applies;
// depth testing and culling do not. Blit vertex shaders get positions 0..1 and nm_MVP mapping
// them to the whole target.
void blit(RenderTexture* source, RenderTexture* destination, Material* material = nullptr, int pass = 0);
// Render textures for passes within one frame; released ones are reused, then freed after a few
// frames unused.
std::shared_ptr<RenderTexture> getTemporary(int w, int h, int depthBits = 0,
                                            TextureFormat format = TextureFormat::RGBA8);
void releaseTemporary(const std::shared_ptr<RenderTexture>& t);
}  // namespace Graphics

// Immediate quads, drawn into whatever is being rendered now (inside a camera's onPostRender:
// that camera's target). Without loadOrtho the current camera's view and projection apply.
//
//   Immediate::pushMatrix();
//   Immediate::loadOrtho();            // x, y from 0 to 1 across the viewport, origin bottom left
//   Immediate::begin(material, 0);     // quads, four vertices each
//   Immediate::color({1, 1, 1, 1});
//   Immediate::texCoord({0, 0}); Immediate::vertex({0, 0, 0});  ... four corners
//   Immediate::end();
//   Immediate::popMatrix();
namespace Immediate {
void pushMatrix();
void popMatrix();
void loadOrtho();
void loadIdentity();
void multMatrix(const Mat4& m);
void loadProjectionMatrix(const Mat4& p);
void begin(Material& material, int pass = 0);
void color(Color c);
void texCoord(Vec2 uv);
void vertex(Vec3 p);
// Draws what was given since begin().
void end();
}  // namespace Immediate

}  // namespace nm
