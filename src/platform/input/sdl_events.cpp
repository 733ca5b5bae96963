// SDL events into the input system. Each event becomes one of the injection calls, so a window
// and a scripted headless run drive the same code. The app initialises SDL's video, game
// controller and sensor subsystems; this file opens controllers as they connect.
#include <SDL.h>

#include <string>

#include "platform/core/engine.h"
#include "platform/input/input.h"

namespace nm {
namespace {

// Pairs an SDL key with a key name rather than an index, so this table doesn't depend on the order
// of the key table.
struct KeyMap {
  SDL_Keycode sym;
  std::string_view name;
};

// Letters and digits are missing here because keyFromSdl works them out itself. Several SDL keys
// may share one name, as Escape and Android's Back do.
constexpr KeyMap kKeys[] = {
    {SDLK_SPACE, "Space"}, {SDLK_ESCAPE, "Escape"}, {SDLK_AC_BACK, "Escape"},  // Android's Back
    {SDLK_RETURN, "Return"}, {SDLK_TAB, "Tab"},
    {SDLK_BACKSPACE, "Backspace"}, {SDLK_DELETE, "Delete"}, {SDLK_INSERT, "Insert"}, {SDLK_HOME, "Home"},
    {SDLK_END, "End"}, {SDLK_PAGEUP, "PageUp"}, {SDLK_PAGEDOWN, "PageDown"}, {SDLK_UP, "UpArrow"},
    {SDLK_DOWN, "DownArrow"}, {SDLK_LEFT, "LeftArrow"}, {SDLK_RIGHT, "RightArrow"},
    {SDLK_LSHIFT, "LeftShift"}, {SDLK_RSHIFT, "RightShift"}, {SDLK_LCTRL, "LeftControl"},
    {SDLK_RCTRL, "RightControl"}, {SDLK_LALT, "LeftAlt"}, {SDLK_RALT, "RightAlt"}, {SDLK_MINUS, "Minus"},
    {SDLK_EQUALS, "Equals"}, {SDLK_LEFTBRACKET, "LeftBracket"}, {SDLK_RIGHTBRACKET, "RightBracket"},
    {SDLK_COMMA, "Comma"}, {SDLK_PERIOD, "Period"}, {SDLK_SLASH, "Slash"}, {SDLK_SEMICOLON, "Semicolon"},
    {SDLK_QUOTE, "Quote"}, {SDLK_BACKSLASH, "Backslash"}, {SDLK_BACKQUOTE, "BackQuote"},
    {SDLK_KP_ENTER, "KeypadEnter"}, {SDLK_KP_PLUS, "KeypadPlus"}, {SDLK_KP_MINUS, "KeypadMinus"},
    {SDLK_F1, "F1"}, {SDLK_F2, "F2"}, {SDLK_F3, "F3"}, {SDLK_F4, "F4"}, {SDLK_F5, "F5"}, {SDLK_F6, "F6"},
    {SDLK_F7, "F7"}, {SDLK_F8, "F8"}, {SDLK_F9, "F9"}, {SDLK_F10, "F10"}, {SDLK_F11, "F11"}, {SDLK_F12, "F12"},
};

// SDL's codes for letters and digits are their ASCII values, so subtraction gives the place in the
// literal: SDLK_c - SDLK_a is 2, which picks "C". The view's length of 1 is needed because the
// literal runs on. A key found nowhere gives kNoKey.
int keyFromSdl(SDL_Keycode sym) {
  if (sym >= SDLK_a && sym <= SDLK_z) return keyIndex(std::string_view(&"ABCDEFGHIJKLMNOPQRSTUVWXYZ"[sym - SDLK_a], 1));
  if (sym >= SDLK_0 && sym <= SDLK_9) return keyIndex(std::string_view(&"0123456789"[sym - SDLK_0], 1));
  for (const KeyMap& k : kKeys)
    if (k.sym == sym) return keyIndex(k.name);
  return kNoKey;
}

// Window points to drawable pixels (HiDPI screens report events in points).
float pixelScale(Uint32 windowId) {
  SDL_Window* w = SDL_GetWindowFromID(windowId);
  // The event's window may no longer exist; its coordinates are then taken as pixels.
  if (!w) return 1;
  int pw = 0, ph = 0, ww = 0, wh = 0;
  SDL_GetWindowSizeInPixels(w, &pw, &ph);
  SDL_GetWindowSize(w, &ww, &wh);
  // The ratio of the widths serves both axes: 2560 pixels over 1280 points gives 2. The checks
  // avoid a division by zero and a scale of 0.
  return ww > 0 && pw > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1.0f;
}

// The numbering isn't SDL's, which puts the middle button between left and right. Extra buttons
// give -1.
int mouseButton(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

// Count stands for an axis the game has no name for.
GamepadAxis padAxis(Uint8 a) {
  switch (a) {
    case SDL_CONTROLLER_AXIS_LEFTX: return GamepadAxis::LeftX;
    case SDL_CONTROLLER_AXIS_LEFTY: return GamepadAxis::LeftY;
    case SDL_CONTROLLER_AXIS_RIGHTX: return GamepadAxis::RightX;
    case SDL_CONTROLLER_AXIS_RIGHTY: return GamepadAxis::RightY;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return GamepadAxis::LeftTrigger;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return GamepadAxis::RightTrigger;
    default: return GamepadAxis::Count;
  }
}

// Maps by name, so SDL's numbering needn't match GamepadButton, whose order the key table relies
// on. Count stands for a button without a key.
GamepadButton padButton(Uint8 b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return GamepadButton::A;
    case SDL_CONTROLLER_BUTTON_B: return GamepadButton::B;
    case SDL_CONTROLLER_BUTTON_X: return GamepadButton::X;
    case SDL_CONTROLLER_BUTTON_Y: return GamepadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK: return GamepadButton::Back;
    case SDL_CONTROLLER_BUTTON_GUIDE: return GamepadButton::Guide;
    case SDL_CONTROLLER_BUTTON_START: return GamepadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return GamepadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return GamepadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return GamepadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return GamepadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return GamepadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return GamepadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return GamepadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return GamepadButton::DpadRight;
    default: return GamepadButton::Count;
  }
}

// With no engine running, a size of 1 by 1 leaves finger positions as the fractions SDL reports.
Vec2 screenSize() {
  if (!Engine::hasCurrent()) return {1, 1};
  return {static_cast<float>(engine().screenWidth()), static_cast<float>(engine().screenHeight())};
}

}  // namespace

void Input::handleSdlEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // SDL repeats the key-down event while a key is held; the repeats are dropped so that one
      // press is passed on once. Typed text comes separately, through SDL_TEXTINPUT.
      if (!e.key.repeat) setKeyIndex(keyFromSdl(e.key.keysym.sym), e.type == SDL_KEYDOWN);
      break;
    case SDL_TEXTINPUT:
      addText(e.text.text);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID) {
        const float s = pixelScale(e.motion.windowID);
        setMousePosition({e.motion.x * s, e.motion.y * s});
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Touches arrive as finger events; the mouse events SDL makes from them are dropped.
      if (e.button.which != SDL_TOUCH_MOUSEID) {
        const float s = pixelScale(e.button.windowID);
        // The position goes in before the button, so the press takes place where the click
        // happened even if no motion event came first.
        setMousePosition({e.button.x * s, e.button.y * s});
        setMouseButton(mouseButton(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
      }
      break;
    case SDL_MOUSEWHEEL:
      if (e.wheel.which != SDL_TOUCH_MOUSEID) {
        // With a flipped ("natural") wheel SDL reports the opposite sign, which is undone here: a
        // flipped 1.5 becomes -1.5. preciseY keeps the fractions of smooth wheels and trackpads.
        const float y = e.wheel.preciseY * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
        addScroll(y);
      }
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // SDL gives finger positions as fractions of the window, so 0.5 across a screen 1920 wide
      // becomes 960. No pixelScale is needed here.
      const Vec2 p = Vec2(e.tfinger.x, e.tfinger.y) * screenSize();
      const int64_t id = static_cast<int64_t>(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) touchDown(id, p);
      if (e.type == SDL_FINGERMOTION) touchMove(id, p);
      if (e.type == SDL_FINGERUP) {
        // touchUp takes no position, so the place where the finger lifted has to be passed on as a
        // move first.
        touchMove(id, p);
        touchUp(id);
      }
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      // In this event `which` is a device index, while the other controller events carry an
      // instance id. The id is therefore fetched from the opened controller, so that later events
      // match the pad registered here.
      if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
        const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        const char* name = SDL_GameControllerName(c);
        // SDL returns null when it knows no name for the controller.
        gamepadConnected(id, name ? name : "gamepad");
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      // SDL finds the open handle by its instance id, so no list of controllers is kept here. The
      // disconnect is passed on even when no handle is found.
      if (SDL_GameController* c = SDL_GameControllerFromInstanceID(e.cdevice.which)) SDL_GameControllerClose(c);
      gamepadDisconnected(e.cdevice.which);
      break;
    case SDL_CONTROLLERAXISMOTION: {
      const GamepadAxis a = padAxis(e.caxis.axis);
      // 32767 becomes 1 and a stick's other end, -32768, lands just beyond -1. Triggers start at
      // 0, so they run from 0 to 1.
      float v = e.caxis.value / 32767.0f;
      // Sticks report y up, like the rest of the game's axes.
      if (a == GamepadAxis::LeftY || a == GamepadAxis::RightY) v = -v;
      setGamepadAxis(e.caxis.which, a, v);
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      setGamepadButton(e.cbutton.which, padButton(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    case SDL_SENSORUPDATE:
      // Only the accelerometer opened by openSdlSensors counts; updates from other sensors are
      // ignored, as is everything before one is open.
      if (sensor_ && e.sensor.which == SDL_SensorGetInstanceID(static_cast<SDL_Sensor*>(sensor_))) {
        // SDL reports the push away from the earth in m/s^2; the game reads gravity itself in g.
        constexpr float kG = 9.80665f;
        // Lying face up, a phone gives SDL about (0, 0, 9.8), which becomes (0, 0, -1) here.
        setAcceleration(-Vec3(e.sensor.data[0], e.sensor.data[1], e.sensor.data[2]) / kG);
      }
      break;
    case SDL_WINDOWEVENT:
      // Once focus is gone, key releases go to another window, and keys held at that moment would
      // otherwise stay down.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) releaseAll();
      break;
    default:
      break;
  }
}

// Keeps the first accelerometer that opens and goes on to the next if one fails. Further calls do
// nothing once a sensor is held; if none opens, sensor_ stays null and a later call tries again.
void Input::openSdlSensors() {
  if (sensor_) return;
  for (int i = 0; i < SDL_NumSensors(); ++i)
    if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
      sensor_ = SDL_SensorOpen(i);
      if (sensor_) return;
    }
}

}  // namespace nm
