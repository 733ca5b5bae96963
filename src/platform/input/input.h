#pragma once
// The input system: keys, mouse, scroll, touches, device tilt, gamepads and named axes, sampled
// once per frame (step 1 of the frame) so that every step of a frame sees the same state.
//
// Feeding it: the app's event pump hands SDL events to handleSdlEvent(); a headless run, the
// scripted input and tests call the injection functions (setKey, setMouseButton, ...). Both are the
// same path: handleSdlEvent only translates an event into one of those calls. Changes take effect
// at the next sample (beginFrame). Main thread only.
//
// Coordinates: pointer and touch positions in pixels of the drawable, origin at the top left,
// y down. Mouse buttons: 0 left, 1 right, 2 middle.
//
// Game code reaches the current input through nm::input().
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/math.h"
#include "platform/core/system.h"
#include "platform/input/axis.h"
#include "platform/input/edge.h"
#include "platform/input/keys.h"
#include "platform/input/tilt.h"

union SDL_Event;

namespace nm {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int64_t id = 0;
  Vec2 position{0};       // pixels, top left
  Vec2 deltaPosition{0};  // since the last frame
  Vec2 startPosition{0};
  TouchPhase phase = TouchPhase::Began;
};

struct Gamepad {
  int id = -1;            // the device's instance id; stays unique while connected
  std::string name;
  bool connected = false;
  float axes[static_cast<int>(GamepadAxis::Count)] = {};  // sticks -1..1 (y up), triggers 0..1
  bool buttons[static_cast<int>(GamepadButton::Count)] = {};
};

struct GamepadEvent {
  int id;
  bool connected;  // false: disconnected
};

class Input : public System {
 public:
  // The newest Input becomes current (nm::input()) until it is destroyed.
  Input();
  ~Input() override;
  static Input* current();

  int order() const override { return -1000; }  // before every other system
  void beginFrame() override;
  // Samples everything that arrived since the last sample; `dt` (real seconds) drives axis
  // smoothing and emulated tilt. beginFrame calls it with the engine's unscaled frame time.
  void sample(float dt);

  // Reads the "input" settings of the content: {"axes": [...], "tilt": {...}}, each axis as
  // {"name", "positive": [keys], "negative": [keys], "gamepadAxis": "LeftX", "pointer": "x"|"y"|
  // "scroll", "gravity", "sensitivity", "deadZone", "snap", "invert"}; an axis named like a built-in
  // one replaces it. `where` names the settings in messages. Answers an error ("where/axes/1/
  // positive/0: unknown key \"Foo\""), empty when fine; on error nothing changes.
  std::string configure(const nlohmann::json& settings, const std::string& where);

  // ---- Feeding (SDL events and scripted input alike)
  void handleSdlEvent(const SDL_Event& event);  // sdl_events.cpp
  // Opens the device's accelerometer, when it has one (needs SDL's sensor subsystem).
  void openSdlSensors();
  // Answers false (and logs) for an unknown key name.
  bool setKey(std::string_view name, bool down);
  void setKeyIndex(int key, bool down);
  // An analog value for a named axis, held until changed (like a stick held in place). Answers
  // false (and logs) for an unknown axis.
  bool setAxis(std::string_view name, float value);
  void clearAxisOverrides();
  void setMousePosition(Vec2 pixels);
  void setMouseButton(int button, bool down);
  void addScroll(float notches);  // positive: away from the user
  void touchDown(int64_t id, Vec2 pixels);
  void touchMove(int64_t id, Vec2 pixels);
  void touchUp(int64_t id, bool canceled = false);
  // A real accelerometer reading: gravity in g (device axes: x right, y up, z out of the screen;
  // face up on a table reads (0, 0, -1)). Once a reading has arrived, tilt no longer follows the
  // emulation.
  void setAcceleration(Vec3 g);
  void gamepadConnected(int id, std::string name);
  void gamepadDisconnected(int id);
  void setGamepadAxis(int id, GamepadAxis axis, float value);
  void setGamepadButton(int id, GamepadButton button, bool down);
  void addText(std::string_view utf8);
  // Releases every key, button and touch (focus lost, a scene switch in tests).
  void releaseAll();

  // ---- Queries about the sampled frame. Unknown names answer false / 0 and are logged once.
  bool getKey(std::string_view name) const;
  bool getKeyDown(std::string_view name) const;
  bool getKeyUp(std::string_view name) const;
  bool keyHeld(int key) const { return valid(key) && keys_[key].held; }
  bool keyWentDown(int key) const { return valid(key) && keys_[key].down; }
  bool keyWentUp(int key) const { return valid(key) && keys_[key].up; }
  bool anyKeyDown() const;

  bool getMouseButton(int button) const { return button >= 0 && button < 3 && mouse_[button].held; }
  bool getMouseButtonDown(int button) const { return button >= 0 && button < 3 && mouse_[button].down; }
  bool getMouseButtonUp(int button) const { return button >= 0 && button < 3 && mouse_[button].up; }
  Vec2 mousePosition() const { return mousePos_; }
  Vec2 mouseDelta() const { return mouseDelta_; }
  float scrollDelta() const { return scroll_; }
  bool mousePresent() const { return mouseSeen_; }

  // The smoothed value (-1..1 for key and stick axes; pointer axes are unbounded).
  float getAxis(std::string_view name) const;
  // Without key smoothing: -1, 0 or 1 from keys; sticks and pointer as they are.
  float getAxisRaw(std::string_view name) const;

  const std::vector<Touch>& touches() const { return touches_; }
  size_t touchCount() const { return touches_.size(); }

  // Device tilt in g (device axes as setAcceleration); emulated on desktop from the left stick or
  // the tilt keys (settings "tilt": {"leftKey", "rightKey", "maxAngle", "speed"}).
  Vec3 acceleration() const { return tilt_.acceleration(); }
  bool tiltEmulated() const { return !tilt_.hasSensor(); }

  const std::vector<Gamepad>& gamepads() const { return pads_; }  // connected ones
  const std::vector<GamepadEvent>& gamepadEvents() const { return padEvents_; }  // this frame

  // Text typed in this frame (UTF-8), for text fields.
  const std::string& text() const { return text_; }

 private:
  struct AxisState {
    AxisSettings settings;
    float value = 0;        // smoothed key value
    float override = 0;     // injected analog value
    bool hasOverride = false;
    float analog = 0;       // this frame's stick / pointer value
    float keyTarget = 0;
  };
  struct RawTouch {
    int64_t id;
    Vec2 pos, lastPos, start;
    bool active;     // finger on the screen
    bool reported;   // has been sampled as Began
    bool canceled;
  };

  bool valid(int key) const { return key >= 0 && key < static_cast<int>(keys_.size()); }
  int lookupKey(std::string_view name) const;
  const AxisState* findAxis(std::string_view name) const;
  AxisState* findAxis(std::string_view name);
  Gamepad* pad(int id);
  void refreshPadButtons();
  void sampleTouches();
  void sampleAxes(float dt);
  void reportUnknown(std::string_view what, std::string_view name) const;

  std::vector<ButtonEdge> keys_;
  ButtonEdge mouse_[3];
  Vec2 rawMouse_{0}, mousePos_{0}, mouseDelta_{0};
  bool mouseSeen_ = false, mouseSampled_ = false;
  float rawScroll_ = 0, scroll_ = 0;
  std::vector<AxisState> axes_;
  std::vector<RawTouch> rawTouches_;
  std::vector<Touch> touches_;
  std::vector<Gamepad> pads_;
  std::vector<GamepadEvent> rawPadEvents_, padEvents_;
  std::vector<bool> padKeyDown_;
  std::string rawText_, text_;
  TiltEmulation tilt_;
  void* sensor_ = nullptr;  // SDL_Sensor*
  mutable std::vector<std::string> reported_;
};

// The current input; an idle one (nothing ever pressed) when no Input system exists.
Input& input();

}  // namespace nm
