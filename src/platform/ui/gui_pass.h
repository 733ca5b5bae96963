#pragma once
// The state behind the immediate-mode GUI functions for one pass: where they draw, the matrix,
// and the pointer. The UI system owns one and opens it around the engine's GUI pass.
#include "platform/core/math.h"
#include "platform/ui/retained.h"

struct ImDrawList;

namespace nm::ui {

class GuiPass {
 public:
  // `pointer`: the pointer the GUI follows this frame (nullptr when none, or when something else
  // has taken it).
  void begin(ImDrawList* dl, Vec2 screen, const PointerSample* pointer);
  void end();
  static GuiPass* active();

  // Where widgets draw; nullptr when the frame makes no picture (the widgets still answer the
  // pointer).
  ImDrawList* drawList() const { return dl_; }
  Vec2 screen() const { return screen_; }
  const Mat4& matrix() const { return matrix_; }
  void setMatrix(const Mat4& m);
  // GUI units to pixels and back.
  Vec2 toScreen(Vec2 p) const;
  Vec2 toGui(Vec2 pixel) const;
  float verticalScale() const;

  bool hasPointer() const { return hasPointer_; }
  const PointerSample& pointer() const { return pointer_; }
  bool pressActive() const { return pressActive_; }
  Vec2 pressPosition() const { return pressPos_; }

  // Drawing in GUI units: mark where it starts, then map what was drawn since through the matrix.
  int markVertices() const;
  void transformSince(int vertex);

 private:
  ImDrawList* dl_ = nullptr;
  Vec2 screen_{0};
  Mat4 matrix_{1}, inverse_{1};
  PointerSample pointer_;
  bool hasPointer_ = false;
  bool pressActive_ = false;
  Vec2 pressPos_{0};
  int firstCmd_ = 0;
};

}  // namespace nm::ui
