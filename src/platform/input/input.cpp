/*
 * Collects device changes as raw state and turns them into one stable picture per frame. The
 * feeding functions write keys, buttons, raw touches, pad states and overrides as changes arrive;
 * sample then derives held, down and up states, deltas, touch phases and axis values, and the
 * queries read those results. Gamepad buttons are merged across pads and fed in as ordinary keys.
 * A change fed in after a sample therefore shows in the queries after the next one, apart from the
 * very first mouse position.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace nm {
namespace {

Input* gCurrent = nullptr;

}  // namespace

Input::Input() : keys_(keyCount()), padKeyDown_(keyCount(), false) {
  for (auto& s : defaultAxes()) axes_.push_back({std::move(s)});
  tilt_.settings().leftKey = keyIndex("Q");
  tilt_.settings().rightKey = keyIndex("E");
  touches_.reserve(16);
  rawTouches_.reserve(16);
  gCurrent = this;
}

Input::~Input() {
  // An Input that is no longer current must leave the newer one in place. An earlier one is not
  // restored.
  if (gCurrent == this) gCurrent = nullptr;
}

Input* Input::current() { return gCurrent; }

Input& input() {
  if (gCurrent) return *gCurrent;
  // Never fed, so nothing is ever pressed; it does not become current.
  static Input* idle = [] {
    // The constructor makes itself current, so the old pointer is put back afterwards; otherwise
    // Input::current() would start answering the idle object.
    Input* saved = gCurrent;
    auto* i = new Input();
    gCurrent = saved;
    return i;
  }();
  return *idle;
}

void Input::beginFrame() {
  // Without an engine the step is 0 seconds: presses and releases are still sampled, but key axes
  // do not glide.
  sample(Engine::hasCurrent() ? engine().clock().unscaledDeltaTime() : 0.0f);
}

void Input::sample(float dt) {
  // Keys, mouse and scroll come before sampleAxes and the tilt, which read the held states and
  // deltas computed here.
  for (auto& k : keys_) k.sample();
  for (auto& m : mouse_) m.sample();
  // No delta until a position has been through one sample. If the mouse first appears at x 400 and
  // moves to 410 before the sample, the delta is 0; moving to 415 before the next one gives 5.
  mouseDelta_ = mouseSampled_ ? rawMouse_ - mousePos_ : Vec2(0);
  mousePos_ = rawMouse_;
  mouseSampled_ = mouseSeen_;
  scroll_ = rawScroll_;
  rawScroll_ = 0;
  // Swapping and then clearing hands the text over while both strings keep their buffers for
  // reuse.
  text_.swap(rawText_);
  rawText_.clear();
  padEvents_.swap(rawPadEvents_);
  rawPadEvents_.clear();
  sampleTouches();
  sampleAxes(dt);

  // Both tilt keys together cancel to 0. A stick replaces the roll only when strictly larger, so
  // it cannot override a single held key, which already gives 1 or -1.
  float roll = 0;
  if (keyHeld(tilt_.settings().rightKey)) roll += 1;
  if (keyHeld(tilt_.settings().leftKey)) roll -= 1;
  for (auto& p : pads_) {
    const float x = applyDeadZone(p.axes[static_cast<int>(GamepadAxis::LeftX)], 0.19f);
    if (std::fabs(x) > std::fabs(roll)) roll = x;
  }
  tilt_.step(roll, dt);
}

// Carries raw touches into the frame's list. A quick tap takes three samples: the first reports
// Began, the second finds the raw touch inactive, reports Ended and drops it, and the third
// removes it from touches_.
void Input::sampleTouches() {
  // Touches reported as ended last frame go now.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (auto& r : rawTouches_) {
    auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.id == r.id; });
    if (!r.reported) {
      // A touch that began and ended between two samples shows as Began now and Ended next.
      touches_.push_back({r.id, r.pos, Vec2(0), r.start, TouchPhase::Began});
      r.reported = true;
      // Movement made before the first report is not counted in a later delta; the start position
      // still holds where the finger came down.
      r.lastPos = r.pos;
      continue;
    }
    if (it == touches_.end()) continue;
    // Computed before the phase is chosen, so a touch that moved and lifted between samples still
    // delivers its last movement along with Ended.
    it->deltaPosition = r.pos - r.lastPos;
    it->position = r.pos;
    r.lastPos = r.pos;
    if (!r.active) {
      it->phase = r.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
    } else {
      it->phase = it->deltaPosition == Vec2(0) ? TouchPhase::Stationary : TouchPhase::Moved;
    }
  }
  std::erase_if(rawTouches_, [this](const RawTouch& r) {
    // An unreported touch is kept even if already lifted, otherwise a quick tap would vanish
    // without being seen.
    if (r.active || !r.reported) return false;
    // Drop once its end has been sampled.
    auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.id == r.id; });
    return it == touches_.end() || it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled;
  });
}

void Input::sampleAxes(float dt) {
  for (auto& a : axes_) {
    const AxisSettings& s = a.settings;
    float target = 0;
    for (int k : s.positiveKeys)
      if (keyHeld(k)) target += 1;
    for (int k : s.negativeKeys)
      if (keyHeld(k)) target -= 1;
    // Two keys for the same direction add up to 2 and are cut to 1, while opposite keys cancel to
    // 0.
    target = std::clamp(target, -1.0f, 1.0f);
    // Inverted before smoothing, so the glide itself runs the other way. Stick and pointer values
    // are inverted separately below.
    if (s.invert) target = -target;
    a.keyTarget = target;
    // An axis without keys skips smoothing, so its analog value alone moves it.
    if (!s.positiveKeys.empty() || !s.negativeKeys.empty()) a.value = smoothAxis(a.value, target, dt, s);

    float analog = 0;
    if (s.gamepadAxis >= 0) {
      for (auto& p : pads_) {
        float v = applyDeadZone(p.axes[s.gamepadAxis], s.deadZone);
        if (s.invert) v = -v;
        if (std::fabs(v) > std::fabs(analog)) analog = v;
      }
    }
    // A pointer source replaces whatever the stick gave instead of competing with it.
    switch (s.pointer) {
      case PointerSource::X: analog = mouseDelta_.x * s.sensitivity; break;
      // Moving up 20 pixels makes the delta -20, which at a sensitivity of 0.1 gives 2.
      case PointerSource::Y: analog = -mouseDelta_.y * s.sensitivity; break;
      case PointerSource::Scroll: analog = scroll_ * s.sensitivity; break;
      case PointerSource::None: break;
    }
    if (s.pointer != PointerSource::None && s.invert) analog = -analog;
    // Taken as given, without inversion, and used only when larger than the device's own value. An
    // override of 0 therefore cannot hold a pushed stick at rest.
    if (a.hasOverride && std::fabs(a.override) > std::fabs(analog)) analog = a.override;
    a.analog = analog;
  }
}

// ---------------------------------------------------------------- feeding

bool Input::setKey(std::string_view name, bool down) {
  const int k = keyIndex(name);
  if (k == kNoKey) {
    reportUnknown("key", name);
    return false;
  }
  setKeyIndex(k, down);
  return true;
}

void Input::setKeyIndex(int key, bool down) {
  if (valid(key)) keys_[key].set(down);
}

bool Input::setAxis(std::string_view name, float value) {
  AxisState* a = findAxis(name);
  if (!a) {
    reportUnknown("axis", name);
    return false;
  }
  // Stays in force over later samples until set again or cleared by clearAxisOverrides or
  // releaseAll.
  a->override = value;
  a->hasOverride = true;
  return true;
}

void Input::clearAxisOverrides() {
  for (auto& a : axes_) a.hasOverride = false, a.override = 0;
}

void Input::setMousePosition(Vec2 pixels) {
  rawMouse_ = pixels;
  // The first position is visible to mousePosition at once, without waiting for a sample.
  if (!mouseSeen_) mousePos_ = pixels;
  mouseSeen_ = true;
}

void Input::setMouseButton(int button, bool down) {
  if (button >= 0 && button < 3) mouse_[button].set(down);
}

// Adds up until the next sample takes the total and resets it.
void Input::addScroll(float notches) { rawScroll_ += notches; }

// A repeated down for a finger already on the screen just moves it. An id whose touch has ended
// gets a new entry, since the old one may still be waiting to report its end.
void Input::touchDown(int64_t id, Vec2 pixels) {
  for (auto& r : rawTouches_)
    if (r.id == id && r.active) {
      r.pos = pixels;
      return;
    }
  rawTouches_.push_back({id, pixels, pixels, pixels, true, false, false});
}

void Input::touchMove(int64_t id, Vec2 pixels) {
  for (auto& r : rawTouches_)
    if (r.id == id && r.active) r.pos = pixels;
}

void Input::touchUp(int64_t id, bool canceled) {
  for (auto& r : rawTouches_)
    if (r.id == id && r.active) {
      // The entry stays in the list so that sampleTouches can report the end before dropping it.
      r.active = false;
      r.canceled = canceled;
    }
}

void Input::setAcceleration(Vec3 g) { tilt_.setSensor(g); }

Gamepad* Input::pad(int id) {
  for (auto& p : pads_)
    if (p.id == id) return &p;
  return nullptr;
}

void Input::gamepadConnected(int id, std::string name) {
  if (pad(id)) return;
  Gamepad p;
  p.id = id;
  p.name = std::move(name);
  p.connected = true;
  pads_.push_back(std::move(p));
  rawPadEvents_.push_back({id, true});
  // Reads the name from the stored pad because the local name has been moved away.
  logInfo("Input: gamepad " + std::to_string(id) + " connected (" + pads_.back().name + ")");
}

void Input::gamepadDisconnected(int id) {
  const auto before = pads_.size();
  std::erase_if(pads_, [id](const Gamepad& p) { return p.id == id; });
  if (pads_.size() == before) return;
  rawPadEvents_.push_back({id, false});
  // Run after the pad is removed, so buttons it was holding are released unless another pad still
  // holds them.
  refreshPadButtons();
  logInfo("Input: gamepad " + std::to_string(id) + " disconnected");
}

void Input::setGamepadAxis(int id, GamepadAxis axis, float value) {
  if (Gamepad* p = pad(id); p && axis != GamepadAxis::Count)
    p->axes[static_cast<int>(axis)] = std::clamp(value, -1.0f, 1.0f);
}

void Input::setGamepadButton(int id, GamepadButton button, bool down) {
  Gamepad* p = pad(id);
  if (!p || button == GamepadButton::Count) return;
  p->buttons[static_cast<int>(button)] = down;
  refreshPadButtons();
}

// A button key is down while at least one pad holds it. If two pads hold the same button and one
// lets go, nothing is passed on; the release comes with the second. Passing on changes alone also
// leaves a key set directly through setKeyIndex untouched by unrelated pad events.
void Input::refreshPadButtons() {
  for (int b = 0; b < static_cast<int>(GamepadButton::Count); ++b) {
    bool any = false;
    for (auto& p : pads_) any = any || p.buttons[b];
    const int key = gamepadButtonKey(static_cast<GamepadButton>(b));
    if (any != padKeyDown_[key]) {
      padKeyDown_[key] = any;
      setKeyIndex(key, any);
    }
  }
}

void Input::addText(std::string_view utf8) { rawText_.append(utf8); }

// Goes through the raw states, so the next sample reports held keys and buttons as having gone up
// and touches as ended.
void Input::releaseAll() {
  for (auto& k : keys_) k.set(false);
  for (auto& m : mouse_) m.set(false);
  for (auto& r : rawTouches_) r.active = false;
  for (auto& p : pads_) std::fill(std::begin(p.buttons), std::end(p.buttons), false);
  // Must be cleared together with the key states. If an entry stayed true, the next press on a pad
  // would look like no change to refreshPadButtons and be lost.
  std::fill(padKeyDown_.begin(), padKeyDown_.end(), false);
  clearAxisOverrides();
}

// ---------------------------------------------------------------- queries

int Input::lookupKey(std::string_view name) const {
  const int k = keyIndex(name);
  if (k == kNoKey) reportUnknown("key", name);
  return k;
}

bool Input::getKey(std::string_view name) const { return keyHeld(lookupKey(name)); }
bool Input::getKeyDown(std::string_view name) const { return keyWentDown(lookupKey(name)); }
bool Input::getKeyUp(std::string_view name) const { return keyWentUp(lookupKey(name)); }

// Gamepad buttons count too, because they are fed in as keys; mouse buttons are kept apart and
// checked separately.
bool Input::anyKeyDown() const {
  for (auto& k : keys_)
    if (k.down) return true;
  return std::any_of(std::begin(mouse_), std::end(mouse_), [](const ButtonEdge& m) { return m.down; });
}

const Input::AxisState* Input::findAxis(std::string_view name) const {
  for (auto& a : axes_)
    if (sameName(a.settings.name, name)) return &a;
  return nullptr;
}

Input::AxisState* Input::findAxis(std::string_view name) {
  // Shares the const lookup. Casting the const away is valid because this overload runs on a
  // non-const Input.
  return const_cast<AxisState*>(static_cast<const Input*>(this)->findAxis(name));
}

float Input::getAxis(std::string_view name) const {
  const AxisState* a = findAxis(name);
  if (!a) {
    reportUnknown("axis", name);
    return 0;
  }
  // The stronger source wins and a tie goes to the keys: a stick at 0.4 beats a key glide at 0.25,
  // but loses once the glide has passed 0.4.
  return std::fabs(a->analog) > std::fabs(a->value) ? a->analog : a->value;
}

float Input::getAxisRaw(std::string_view name) const {
  const AxisState* a = findAxis(name);
  if (!a) {
    reportUnknown("axis", name);
    return 0;
  }
  // Compares with the unsmoothed key target, so a held key counts as 1 from its first sampled
  // frame.
  return std::fabs(a->analog) > std::fabs(a->keyTarget) ? a->analog : a->keyTarget;
}

// Entries have the form "key:Foo" and are compared piece by piece, without building that string
// first. The list is mutable so that the const queries can record a name.
void Input::reportUnknown(std::string_view what, std::string_view name) const {
  // Asked again every frame, so a name already reported costs no allocation.
  for (const std::string& r : reported_)
    if (r.size() == what.size() + 1 + name.size() && r.starts_with(what) && r.ends_with(name) && r[what.size()] == ':')
      return;
  reported_.push_back(std::string(what) + ":" + std::string(name));
  logInfo("Input: unknown " + std::string(what) + " \"" + std::string(name) + "\"");
}

}  // namespace nm
