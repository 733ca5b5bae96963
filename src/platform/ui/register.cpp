/*
 * Describes the UI components to the reflection layer, giving each exposed member a string name.
 * registerUiTypes() adds the sprite loader, then builds each component type as a chain of field()
 * calls, with one helper serving both image types. Text and Button also add dump entries through
 * callbacks that read the component when it is dumped.
 */
#include "platform/ui/register.h"

#include "platform/data/reflect.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/gui.h"
#include "platform/ui/image.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"

namespace nm {
namespace {

// T is the registered type itself, so Panel gets a builder of its own although the members named
// here are inherited from Image. A field added here reaches both types.
template <class T>
void imageFields(TypeBuilder<T> b) {
  b.field("sprite", &T::sprite)
      .field("color", &T::color)
      .field("fillMethod", &T::fillMethod)
      .field("fillOrigin", &T::fillOrigin)
      .field("fillClockwise", &T::fillClockwise)
      .field("fillAmount", &T::fillAmount)
      .field("cornerRadius", &T::cornerRadius)
      .field("raycastTarget", &T::raycastTarget);
}

}  // namespace

void registerUiTypes() {
  using namespace ui;
  registerSpriteLoader();
  registerComponent<Canvas>("Canvas")
      .field("scaleWithScreenSize", &Canvas::scaleWithScreenSize)
      .field("referenceResolution", &Canvas::referenceResolution)
      .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .field("scaleFactor", &Canvas::scaleFactor)
      .field("sortOrder", &Canvas::sortOrder);
  registerComponent<UiRect>("UiRect")
      .field("anchorMin", &UiRect::anchorMin)
      .field("anchorMax", &UiRect::anchorMax)
      .field("pivot", &UiRect::pivot)
      .field("anchoredPosition", &UiRect::anchoredPosition)
      .field("sizeDelta", &UiRect::sizeDelta);
  imageFields(registerComponent<Image>("Image"));
  imageFields(registerComponent<Panel>("Panel"));
  registerComponent<Text>("Text")
      .field("text", &Text::text)
      .field("fontSize", &Text::fontSize)
      .field("color", &Text::color)
      .field("alignment", &Text::alignment)
      .field("wrap", &Text::wrap)
      .field("effect", &Text::effect)
      .field("effectColor", &Text::effectColor)
      .field("effectDistance", &Text::effectDistance)
      .field("raycastTarget", &Text::raycastTarget)
      .dumpExtra([](const Text& t, Json& o) { o["text"] = t.text; });
  registerComponent<Button>("Button")
      .field("interactable", &Button::interactable)
      .field("transition", &Button::transition)
      .field("normalColor", &Button::normalColor)
      .field("hoverColor", &Button::hoverColor)
      .field("pressedColor", &Button::pressedColor)
      .field("disabledColor", &Button::disabledColor)
      .field("hoverSprite", &Button::hoverSprite)
      .field("pressedSprite", &Button::pressedSprite)
      .field("disabledSprite", &Button::disabledSprite)
      .field("onClick", &Button::onClick)
      .field("clickSound", &Button::clickSound)
      .dumpExtra([](const Button& b, Json& o) {
        // Asked of the button at dump time; it is not one of the registered fields.
        o["clickable"] = b.clickable();
        // These two entries describe the first binding alone, so with two bindings the second does
        // not show in them. The empty test must come first, since front() may not be called on an
        // empty list.
        o["handler"] = b.onClick.empty() ? Json(nullptr) : Json(b.onClick.front().handler);
        // A first binding without an argument gives null, while an argument of 0 is dumped as 0:
        // the test asks whether there is an argument, not what its value is.
        o["arg"] = b.onClick.empty() || !b.onClick.front().arg ? Json(nullptr) : Json(*b.onClick.front().arg);
      });
}

}  // namespace nm
