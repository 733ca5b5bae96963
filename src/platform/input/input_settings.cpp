// Input::configure: the "input" settings of the content.
#include <nlohmann/json.hpp>

#include "platform/input/input.h"

namespace nm {
namespace {

using Json = nlohmann::json;

// readAxis stores a name's position in this list as the axis number, so the order has to follow
// GamepadAxis: "RightX" is stored as 2.
const char* kGamepadAxisNames[] = {"LeftX", "LeftY", "RightX", "RightY", "LeftTrigger", "RightTrigger"};

std::string typeOf(const Json& j) { return j.type_name(); }

// Like the other readers here, returns an empty string on success, or a message that starts with
// the path of the offending value. The array replaces the whole list, so keys inherited from an
// earlier axis are dropped and an empty array leaves none.
std::string readKeys(const Json& j, const std::string& where, std::vector<int>& out) {
  if (!j.is_array()) return where + ": expected an array of key names, got " + typeOf(j);
  out.clear();
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_string()) return where + "/" + std::to_string(i) + ": expected a key name, got " + typeOf(j[i]);
    const int k = keyIndex(j[i].get<std::string>());
    if (k == kNoKey) return where + "/" + std::to_string(i) + ": unknown key \"" + j[i].get<std::string>() + "\"";
    out.push_back(k);
  }
  return {};
}

std::string readNumber(const Json& j, const std::string& where, float& out) {
  if (!j.is_number()) return where + ": expected a number, got " + typeOf(j);
  out = j.get<float>();
  return {};
}

std::string readBool(const Json& j, const std::string& where, bool& out) {
  if (!j.is_boolean()) return where + ": expected true or false, got " + typeOf(j);
  out = j.get<bool>();
  return {};
}

// Writes over `s` in place: a setting the object doesn't mention keeps the value `s` came with.
// After an error `s` may be half updated, which is harmless because configure then returns without
// applying it.
std::string readAxis(const Json& j, const std::string& where, AxisSettings& s) {
  if (!j.is_object()) return where + ": expected an object, got " + typeOf(j);
  // operator[] on a const json requires the key to exist, so contains has to be tested first.
  if (!j.contains("name") || !j["name"].is_string()) return where + ": an axis needs a \"name\" (string)";
  s.name = j["name"].get<std::string>();
  for (auto& [key, v] : j.items()) {
    const std::string at = where + "/" + key;
    std::string e;
    // Already read above; without this branch the name would be reported as an unknown setting.
    if (key == "name") {
      continue;
    } else if (key == "positive") {
      e = readKeys(v, at, s.positiveKeys);
    } else if (key == "negative") {
      e = readKeys(v, at, s.negativeKeys);
    } else if (key == "gravity") {
      e = readNumber(v, at, s.gravity);
    } else if (key == "sensitivity") {
      e = readNumber(v, at, s.sensitivity);
    } else if (key == "deadZone") {
      e = readNumber(v, at, s.deadZone);
    } else if (key == "snap") {
      e = readBool(v, at, s.snap);
    } else if (key == "invert") {
      e = readBool(v, at, s.invert);
    } else if (key == "gamepadAxis") {
      // Cleared first, so null removes an inherited axis and an unmatched name stays negative and
      // is reported. Unlike key names, these compare with case: "leftx" is an error.
      s.gamepadAxis = -1;
      if (v.is_string())
        for (int i = 0; i < static_cast<int>(GamepadAxis::Count); ++i)
          if (v.get<std::string>() == kGamepadAxisNames[i]) s.gamepadAxis = i;
      if (!v.is_null() && s.gamepadAxis < 0)
        e = at + ": expected one of LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger or null";
    } else if (key == "pointer") {
      const std::string p = v.is_string() ? v.get<std::string>() : "";
      // Null is told apart first because it means no pointer source, not a wrong value.
      if (v.is_null()) {
        s.pointer = PointerSource::None;
      } else if (p == "x") {
        s.pointer = PointerSource::X;
      } else if (p == "y") {
        s.pointer = PointerSource::Y;
      } else if (p == "scroll") {
        s.pointer = PointerSource::Scroll;
      } else {
        e = at + ": expected \"x\", \"y\", \"scroll\" or null";
      }
    } else {
      e = at + ": unknown axis setting";
    }
    if (!e.empty()) return e;
  }
  return {};
}

}  // namespace

// Works in two passes: everything is read into local copies, and only when all of it is valid are
// the axes and the tilt changed. An error therefore leaves the current settings as they were. Null
// settings count as success and change nothing.
std::string Input::configure(const Json& settings, const std::string& where) {
  if (settings.is_null()) return {};
  if (!settings.is_object()) return where + ": expected an object, got " + typeOf(settings);
  std::vector<AxisSettings> axes;
  // A copy of the current settings, so tilt values that aren't mentioned survive.
  TiltSettings tilt = tilt_.settings();
  for (auto& [key, v] : settings.items()) {
    const std::string at = where + "/" + key;
    if (key == "axes") {
      if (!v.is_array()) return at + ": expected an array, got " + typeOf(v);
      for (size_t i = 0; i < v.size(); ++i) {
        AxisSettings s;
        // An axis named like an existing one starts from its settings.
        if (v[i].is_object() && v[i].contains("name") && v[i]["name"].is_string())
          if (const AxisState* old = findAxis(v[i]["name"].get<std::string>())) s = old->settings;
        // The path grows at each level: with `where` as "input", a bad gravity in the third axis
        // is reported at "input/axes/2/gravity".
        if (std::string e = readAxis(v[i], at + "/" + std::to_string(i), s); !e.empty()) return e;
        axes.push_back(std::move(s));
      }
    } else if (key == "tilt") {
      if (!v.is_object()) return at + ": expected an object, got " + typeOf(v);
      for (auto& [tk, tv] : v.items()) {
        const std::string tat = at + "/" + tk;
        std::string e;
        if (tk == "leftKey" || tk == "rightKey") {
          int& dst = tk == "leftKey" ? tilt.leftKey : tilt.rightKey;
          // Null and an unknown name both give kNoKey; the next line makes an error of it only
          // when the value wasn't null.
          dst = tv.is_string() ? keyIndex(tv.get<std::string>()) : kNoKey;
          if (!tv.is_null() && dst == kNoKey) e = tat + ": expected a key name or null";
        } else if (tk == "maxAngle") {
          e = readNumber(tv, tat, tilt.maxAngle);
        } else if (tk == "speed") {
          e = readNumber(tv, tat, tilt.speed);
        } else if (tk == "lean") {
          e = readNumber(tv, tat, tilt.lean);
        } else {
          e = tat + ": unknown tilt setting";
        }
        if (!e.empty()) return e;
      }
    } else {
      return at + ": unknown input setting";
    }
  }
  // Axes not listed stay untouched. When a name is listed twice, the later entry finds the earlier
  // one and replaces its settings.
  for (auto& s : axes) {
    if (AxisState* old = findAxis(s.name)) {
      old->settings = std::move(s);
      // The value was built up under the old settings, so the axis starts again from rest.
      old->value = 0;
    } else {
      axes_.push_back({std::move(s)});
    }
  }
  // Only the settings change, not the current roll: after a smaller maxAngle, later steps turn the
  // roll back at `speed`.
  tilt_.settings() = tilt;
  return {};
}

}  // namespace nm
