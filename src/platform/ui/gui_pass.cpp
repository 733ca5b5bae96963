/*
 * Holds the drawing target, matrix and pointer for one GUI pass. begin() makes the pass the active
 * one and opens a clip rectangle far larger than the screen. markVertices() and transformSince()
 * then bracket drawing done in GUI units and move the new vertices to pixels. end() limits the
 * clips to the screen and leaves no pass active. The press state outlives a pass, so a press and
 * its release may fall in different frames.
 */
#include "platform/ui/gui_pass.h"

#include <imgui.h>

#include <algorithm>

namespace nm::ui {
namespace {
GuiPass* gActive = nullptr;
}

GuiPass* GuiPass::active() { return gActive; }

void GuiPass::begin(ImDrawList* dl, Vec2 screen, const PointerSample* pointer) {
  dl_ = dl;
  screen_ = screen;
  setMatrix(Mat4(1));
  hasPointer_ = pointer != nullptr;
  pointer_ = pointer ? *pointer : PointerSample{};
  if (hasPointer_ && pointer_.down) {
    pressActive_ = true;
    pressPos_ = pointer_.position;
  }
  if (!hasPointer_) pressActive_ = false;
  // Widgets draw in GUI units and are mapped to pixels afterwards, so nothing may be culled
  // against the screen before that; the clip rectangles are put back to the screen in end().
  gActive = this;
  if (!dl_) return;
  firstCmd_ = dl_->CmdBuffer.Size;
  dl_->PushClipRect(ImVec2(-1e7f, -1e7f), ImVec2(1e7f, 1e7f));
}

void GuiPass::end() {
  gActive = nullptr;
  if (dl_) {
    dl_->PopClipRect();
    const ImVec4 screenClip(0, 0, screen_.x, screen_.y);
    // Starts one command early, because the push in begin() can reuse the last command when that
    // one was still empty.
    for (int i = std::max(0, firstCmd_ - 1); i < dl_->CmdBuffer.Size; ++i) {
      ImVec4& c = dl_->CmdBuffer[i].ClipRect;
      c = ImVec4(std::max(c.x, screenClip.x), std::max(c.y, screenClip.y), std::min(c.z, screenClip.z),
                 std::min(c.w, screenClip.w));
    }
  }
  // Cleared here, after the widgets have run, so that they still see the press during the pass of
  // its release.
  if (hasPointer_ && (pointer_.up || !pointer_.held)) pressActive_ = false;
  dl_ = nullptr;
}

void GuiPass::setMatrix(const Mat4& m) {
  matrix_ = m;
  inverse_ = glm::inverse(m);
}

Vec2 GuiPass::toScreen(Vec2 p) const {
  const Vec4 s = matrix_ * Vec4(p, 0, 1);
  return {s.x, s.y};
}

Vec2 GuiPass::toGui(Vec2 pixel) const {
  const Vec4 g = inverse_ * Vec4(pixel, 0, 1);
  return {g.x, g.y};
}

float GuiPass::verticalScale() const { return glm::length(Vec3(matrix_[1])); }

int GuiPass::markVertices() const { return dl_ ? dl_->VtxBuffer.Size : 0; }

void GuiPass::transformSince(int vertex) {
  if (!dl_) return;
  if (matrix_ == Mat4(1)) return;
  for (int i = vertex; i < dl_->VtxBuffer.Size; ++i) {
    ImVec2& p = dl_->VtxBuffer[i].pos;
    const Vec2 s = toScreen({p.x, p.y});
    p = ImVec2(s.x, s.y);
  }
}

}  // namespace nm::ui
