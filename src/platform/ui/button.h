#pragma once
// A button of the retained UI. A click is a press and a release of the same pointer (the mouse's
// left button or a touch) over this button while it is interactable, active and on top at that
// point; pressing on one button and releasing on another clicks neither. A click calls the bound
// handlers in order, then the code listeners, then the click-sound hook.
//
// Its look follows its state (normal, hover, pressed, disabled): with ColorTint the image on the
// button's own object is tinted by the state's colour; with SpriteSwap that image shows the
// state's sprite (the image's own sprite when the state has none).
//
// In content, "onClick" lists bindings: {"target": "Menu/Controller", "handler": "OnChangeCarClick",
// "arg": -1}: the object path, a handler registered by one of that object's components, and the
// int argument, which a handler that takes an int needs and one that takes none must not have.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/data/reflect.h"
#include "platform/ui/sprite.h"

namespace nm::ui {

class Text;

struct ButtonBinding {
  Ref<Component> target;
  std::string handler;
  std::optional<int> arg;
};

enum class ButtonTransition : int { ColorTint, SpriteSwap, None };
enum class ButtonState : int { Normal, Hover, Pressed, Disabled };

class Button : public Component {
 public:
  bool shapesUi() const override { return true; }
  bool interactable = true;
  ButtonTransition transition = ButtonTransition::ColorTint;
  Color normalColor{1, 1, 1, 1};
  Color hoverColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  Asset<Sprite> hoverSprite, pressedSprite, disabledSprite;
  std::vector<ButtonBinding> onClick;
  std::string clickSound;  // resource path of the clip, for the click-sound hook; "" = the default

  // Code listeners, called after the bound handlers.
  void addListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
  // Binds a handler of `target` by its registered name; answers false when it has none.
  bool bind(Component& target, std::string handler, std::optional<int> arg = std::nullopt);

  // Interactable, enabled and on an active object: what a click needs.
  bool clickable() const;
  // The first active text on the button's object or below it.
  Text* label() const;
  ButtonState state() const { return state_; }

  // Runs the handlers, the listeners and the sound hook, as a completed click does.
  void click();

 private:
  friend class RetainedUi;
  std::vector<std::function<void()>> listeners_;
  ButtonState state_ = ButtonState::Normal;
};

// Plays the click sound of a button (set by the audio side); called on the main thread after the
// button's handlers, with the button's `clickSound`.
using ClickSoundHook = std::function<void(const Button&)>;
void setClickSoundHook(ClickSoundHook hook);

}  // namespace nm::ui

namespace nm {

template <>
struct FieldCodec<ui::ButtonBinding> {
  static constexpr const char* kind = "binding";
  static std::string read(ui::ButtonBinding& b, const Json& j, LoadContext* ctx);
  static Json write(const ui::ButtonBinding& b);
};

}  // namespace nm
