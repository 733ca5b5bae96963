#pragma once
// Scripted input for headless runs: a JSON array of events, each applied at the start of the
// 0-based frame it names, in file order.
//
//   {"frame": 0, "key": "M", "down": true}
//   {"frame": 0, "axis": "Vertical", "value": 1.0}              held until changed
//   {"frame": 3, "mouse": [x, y], "button": 0, "down": true}    pixels, origin top left
//   {"frame": 3, "scroll": 1.0}
//   {"frame": 5, "click": "Canvas/MainMenu/StartButton"}        press and release over it
//   {"frame": 5, "button": "OnChangeCarClick", "arg": 1}        first active clickable button
//   {"frame": 9, "set": {"object": "Car", "field": "hitPoints", "value": -1}}
//   {"frame": 9, "set": {"component": "CarControl", "position": [0, 1, 30]}}
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/data/reflect.h"

namespace nm {

struct ScriptEvent {
  enum class Kind { Key, Axis, Mouse, Scroll, Click, Button, Set };
  Kind kind = Kind::Key;
  int frame = 0;
  std::string where;  // "file: /3" for messages
  std::string name;   // key, axis, click path, handler
  bool down = false;
  float value = 0;
  Vec2 mouse{0};
  int mouseButton = -1;  // -1: a move only
  std::optional<int> arg;
  // set
  std::string object;     // path or name
  std::string component;  // type name
  std::string field;      // empty: position
  Json setValue;
  std::optional<Vec3> position;
};

// Where scripted events go: the input layer and the UI answer them. Each answers an error text,
// empty when fine.
struct ScriptTarget {
  std::function<void(const std::string& key, bool down)> key;
  std::function<std::string(const std::string& axis, float value)> axis;
  std::function<void(Vec2 pixels, int button, bool down)> mouse;
  std::function<void(float amount)> scroll;
  std::function<std::string(const std::string& path)> click;
  std::function<std::string(const std::string& handler, std::optional<int> arg)> button;
};

// Reads and checks a script file; on failure answers false with "file: /index: problem".
bool loadScript(const std::string& file, std::vector<ScriptEvent>& out, std::string& error);

// Applies the events of one frame. Answers an error text (naming the event) or empty.
std::string applyScriptFrame(const std::vector<ScriptEvent>& events, size_t& next, int frame,
                             const ScriptTarget& target);

// The "set" event: writes a field or the world position of an object found by path or name, or
// of the first active object carrying a component of the named type.
std::string applySet(const ScriptEvent& e);

}  // namespace nm
