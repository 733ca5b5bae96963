/*
 * Finds the widgets under each root canvas, places them in pixels, and uses that one flat list for
 * hit tests, button states and drawing. rebuild() collects trees of nodes when the scene's
 * structure changes; layout() walks them and refills elements_ back to front, so drawing goes
 * forwards and hit testing backwards. A frame runs layout() first, then handlePointers(), which
 * records presses, then updateStates(), which reads them, and then draw(), which uses the
 * resulting states.
 */
#include "platform/ui/retained.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/draw.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"

namespace nm::ui {
namespace {

template <class T>
T* enabledOn(const GameObject& o) {
  T* c = o.getComponent<T>();
  return c && c->enabled() ? c : nullptr;
}

// A button takes the pointer by itself, even when its image and text have raycastTarget off.
bool takesPointer(const RetainedUi::Element& e) {
  return e.button || (e.image && e.image->raycastTarget) || (e.text && e.text->raycastTarget);
}

}  // namespace

void samplePointers(const Input& in, std::vector<PointerSample>& out) {
  out.clear();
  // A button that is held or just released counts even when no mouse is reported present, so a
  // press already begun still gets its release.
  if (in.mousePresent() || in.getMouseButton(0) || in.getMouseButtonUp(0))
    out.push_back({-1, in.mousePosition(), in.getMouseButtonDown(0), in.getMouseButtonUp(0), in.getMouseButton(0), false});
  for (const Touch& t : in.touches()) {
    PointerSample p;
    p.id = t.id;
    p.position = t.position;
    p.down = t.phase == TouchPhase::Began;
    // A cancelled touch is also an up, so its press is removed; the separate flag keeps that from
    // becoming a click.
    p.up = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    p.canceled = t.phase == TouchPhase::Canceled;
    p.held = !p.up;
    out.push_back(p);
  }
}

void RetainedUi::rebuild(const Engine& engine) {
  builtVersion_ = structureVersion();
  builtFor_ = &engine;
  nodes_.clear();
  trees_.clear();
  for (Canvas* c : Canvas::live()) {
    GameObject& o = c->gameObject();
    // The last test drops a disabled canvas, and also a second Canvas on the same object, which
    // would otherwise lay out the same tree twice.
    if (o.engine() != &engine || o.destroyed() || !o.activeInHierarchy() || enabledOn<Canvas>(o) != c) continue;
    bool nested = false;  // laid out with its parent canvas
    // A disabled Canvas further up counts too. A nested canvas is walked as an ordinary node, so
    // its own scale and sort order play no part in layout.
    for (GameObject* p = o.parent(); p && !nested; p = p->parent()) nested = p->getComponent<Canvas>() != nullptr;
    if (nested) continue;
    Tree& t = trees_.emplace_back();
    t.canvas = c;
    // The path, leaf first, then turned round.
    int depth = 0;
    const GameObject* at = &o;
    for (; at->parent() && depth < Tree::kMaxDepth - 1; at = at->parent()) {
      const GameObject* up = at->parent();
      uint32_t index = 0;
      while (index < up->childCount() && up->child(index) != at) ++index;
      t.path[depth++] = index;
    }
    while (at->parent()) at = at->parent();  // deeper than the path holds: order by the root
    uint32_t root = 0;
    while (root < engine.rootCount() && engine.rootObject(root) != at) ++root;
    t.path[depth++] = root;
    std::reverse(t.path, t.path + depth);
    t.depth = depth;
  }
  // Hierarchy order: roots in order, each depth-first with the parent before its children.
  std::sort(trees_.begin(), trees_.end(), [](const Tree& a, const Tree& b) {
    // Paths compare index by index from the root: {0, 2, 5} comes before {0, 3} because 2 is less
    // than 3.
    return std::lexicographical_compare(a.path, a.path + a.depth, b.path, b.path + b.depth);
  });
  // Kept because layout() reorders trees_ by sort order; seq then settles ties, which std::sort
  // alone would leave in no fixed order.
  for (size_t i = 0; i < trees_.size(); ++i) trees_[i].seq = i;
  for (Tree& t : trees_) {
    t.first = nodes_.size();
    GameObject& root = t.canvas->gameObject();
    nodes_.push_back({&root, -1, root.getComponent<UiRect>(), enabledOn<Image>(root), enabledOn<Text>(root),
                      enabledOn<Button>(root), Rect{}});
    for (size_t i = 0; i < root.childCount(); ++i) addNodes(*root.child(i), static_cast<int>(t.first));
    t.count = nodes_.size() - t.first;
  }
}

void RetainedUi::addNodes(GameObject& o, int parent) {
  // Returning here leaves out the whole subtree, not just this object.
  if (!o.activeInHierarchy() || o.destroyed()) return;
  const int self = static_cast<int>(nodes_.size());
  nodes_.push_back({&o, parent, o.getComponent<UiRect>(), enabledOn<Image>(o), enabledOn<Text>(o), enabledOn<Button>(o),
                    Rect{}});
  for (size_t i = 0; i < o.childCount(); ++i) addNodes(*o.child(i), self);
}

void RetainedUi::layout(const Engine& engine, Vec2 screen) {
  // Nodes hold raw pointers to objects and components, so they may be used only while the
  // structure they were collected from is unchanged.
  if (builtVersion_ != structureVersion() || builtFor_ != &engine) rebuild(engine);
  // By sort order, then hierarchy order (std::sort: stable_sort would allocate every frame).
  std::sort(trees_.begin(), trees_.end(), [](const Tree& a, const Tree& b) {
    return a.canvas->sortOrder != b.canvas->sortOrder ? a.canvas->sortOrder < b.canvas->sortOrder : a.seq < b.seq;
  });
  elements_.clear();
  for (const Tree& t : trees_) {
    const float scale = t.canvas->scaleFor(screen);
    const Rect full{0, 0, screen.x, screen.y};
    // A parent's node comes before its children's, so its rectangle is already up to date when a
    // child reads it. Sorting the trees does not disturb this, as each keeps its own index range
    // in nodes_.
    for (size_t k = t.first; k < t.first + t.count; ++k) {
      Node& n = nodes_[k];
      // The canvas's own object covers the full screen, whatever its UiRect says.
      if (n.parent < 0) {
        n.rect = full;
      } else {
        const Rect& parent = nodes_[static_cast<size_t>(n.parent)].rect;
        // Offsets and size deltas are in canvas units and need the scale; anchors and pivot are
        // fractions and do not. At scale 2 a size delta of 100 adds 200 pixels. An object without
        // a UiRect takes its parent's rectangle.
        n.rect = n.uiRect ? placeRect(parent, n.uiRect->anchorMin, n.uiRect->anchorMax, n.uiRect->pivot,
                                      n.uiRect->anchoredPosition * scale, n.uiRect->sizeDelta * scale)
                          : parent;
      }
      if (n.uiRect) n.uiRect->screenRect_ = n.rect;
      elements_.push_back({n.object, n.rect, scale, n.image, n.text, n.button});
    }
  }
  for (Element& e : elements_)
    if (e.image) e.image->fillAmount = clamp01(e.image->fillAmount);
}

const RetainedUi::Element* RetainedUi::elementOf(const GameObject& o) const {
  for (const Element& e : elements_)
    if (e.object == &o) return &e;
  return nullptr;
}

Button* RetainedUi::hitButton(Vec2 p) const {
  for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
    if (!takesPointer(*it) || !it->rect.contains(p)) continue;
    // Climbs to the nearest enabled button, so a hit on a label inside a button counts for that
    // button.
    for (GameObject* o = it->object; o; o = o->parent())
      if (Button* b = enabledOn<Button>(*o)) return b;
    return nullptr;
  }
  return nullptr;
}

void RetainedUi::handlePointers(const std::vector<PointerSample>& pointers) {
  for (const PointerSample& p : pointers) {
    if (p.down) {
      // Drops a leftover press with the same id whose release never arrived, so each pointer has
      // at most one.
      std::erase_if(presses_, [&](const Press& q) { return q.id == p.id; });
      Button* b = hitButton(p.position);
      // A press that hits nothing clickable is stored with no button, so sliding onto a button
      // before release does not click it.
      presses_.push_back({p.id, b && b->clickable() ? b : nullptr});
    }
    // Not an else branch: a pointer pressed and released within one frame passes through both
    // steps and can click.
    if (p.up) {
      auto it = std::find_if(presses_.begin(), presses_.end(), [&](const Press& q) { return q.id == p.id; });
      if (it == presses_.end()) continue;
      Button* pressed = it->button.get();
      // The press is removed before click() runs handlers, so nothing they do to presses_ can
      // affect the iterator.
      presses_.erase(it);
      if (!pressed || p.canceled) continue;
      if (hitButton(p.position) == pressed && pressed->clickable()) pressed->click();
    }
  }
}

void RetainedUi::updateStates(const std::vector<PointerSample>& pointers, bool mousePresent) {
  Button* hover = nullptr;
  bool anyHeld = false;
  for (const PointerSample& p : pointers) {
    anyHeld = anyHeld || p.held;
    if (p.id == -1 && mousePresent) hover = hitButton(p.position);
  }
  // A button is pressed while a held pointer that pressed it is still over it: one hit test per
  // held pointer, not one per button.
  pressedNow_.clear();
  for (const PointerSample& p : pointers) {
    if (!p.held) continue;
    for (const Press& q : presses_) {
      Button* pressed = q.id == p.id ? q.button.get() : nullptr;
      if (pressed && hitButton(p.position) == pressed) pressedNow_.push_back(pressed);
    }
  }
  for (Element& e : elements_) {
    Button* b = e.button;
    if (!b) continue;
    ButtonState s = ButtonState::Normal;
    // Disabled wins over pressed, and pressed over hover. Hover also needs every pointer to be up,
    // touches included.
    if (!b->clickable()) {
      s = ButtonState::Disabled;
    } else {
      if (std::find(pressedNow_.begin(), pressedNow_.end(), b) != pressedNow_.end()) s = ButtonState::Pressed;
      if (s == ButtonState::Normal && hover == b && !anyHeld) s = ButtonState::Hover;
    }
    b->state_ = s;
  }
}

void RetainedUi::draw(ImDrawList* dl) {
  for (const Element& e : elements_) {
    if (Image* img = e.image) {
      Color color = img->color;
      Sprite* sprite = img->sprite.get();
      if (Button* b = e.button) {
        const ButtonState s = b->state_;
        if (b->transition == ButtonTransition::ColorTint) {
          // This table and the sprite one below are indexed by the state's number, so their order
          // must match that of ButtonState.
          const Color tints[] = {b->normalColor, b->hoverColor, b->pressedColor, b->disabledColor};
          color = multiply(color, tints[static_cast<int>(s)]);
        } else if (b->transition == ButtonTransition::SpriteSwap) {
          Sprite* swaps[] = {nullptr, b->hoverSprite.get(), b->pressedSprite.get(), b->disabledSprite.get()};
          // The normal state, or a state with no sprite set, keeps the image's own sprite.
          if (swaps[static_cast<int>(s)]) sprite = swaps[static_cast<int>(s)];
        }
      }
      void* texture = sprite ? spriteTexture(*sprite) : nullptr;
      const unsigned col = toImColor(color);
      // Rounded corners need a plain, unfilled image. A sprite whose texture is missing counts as
      // plain here.
      if (!texture && img->cornerRadius > 0 && img->fillMethod == FillMethod::None) {
        drawRect(dl, e.rect, col, img->cornerRadius * e.scale);
      } else {
        scratch_.clear();
        fillTriangles(e.rect, sprite ? sprite->uv : Rect{0, 0, 1, 1}, img->fillMethod, img->fillOrigin,
                      img->fillClockwise, img->fillAmount, scratch_);
        drawTriangles(dl, scratch_, texture, col);
      }
    }
    if (Text* t = e.text) {
      TextStyle st;
      st.pixelSize = t->fontSize * e.scale;
      st.color = toImColor(t->color);
      st.alignment = t->alignment;
      st.wrap = t->wrap;
      st.effect = t->effect;
      st.effectColor = toImColor(t->effectColor);
      // An effect stays at least a pixel wide at any scale.
      auto px = [&](float d) { return d == 0 ? 0.0f : std::copysign(std::max(std::fabs(d) * e.scale, 1.0f), d); };
      // At scale 0.25 a distance of -2 would be half a pixel and becomes -1, keeping its sign; a
      // distance of 0 stays 0.
      st.effectOffset = {px(t->effectDistance.x), px(t->effectDistance.y)};
      drawText(dl, e.rect, t->text, st);
    }
  }
}

}  // namespace nm::ui
