/*
 * Turns key names into small integers and back through one fixed table, in which keyboard keys and
 * gamepad buttons share a single index range. Lookup searches the table's own names first, then a
 * short list of aliases that lead back to table names. Gamepad buttons need no search, as their
 * keys are computed from the start of the table's last section.
 */
#include "platform/input/keys.h"

#include <array>
#include <cctype>
#include <string>

namespace nm {
namespace {

// Keyboard keys first, then the gamepad buttons in GamepadButton order.
constexpr std::string_view kNames[] = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Space", "Escape", "Return", "Tab", "Backspace", "Delete", "Insert", "Home", "End",
    "PageUp", "PageDown", "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt",
    "Minus", "Equals", "LeftBracket", "RightBracket", "Comma", "Period", "Slash",
    "Semicolon", "Quote", "Backslash", "BackQuote",
    "KeypadEnter", "KeypadPlus", "KeypadMinus",
    "GamepadA", "GamepadB", "GamepadX", "GamepadY", "GamepadBack", "GamepadGuide", "GamepadStart",
    "GamepadLeftStick", "GamepadRightStick", "GamepadLeftShoulder", "GamepadRightShoulder",
    "GamepadDpadUp", "GamepadDpadDown", "GamepadDpadLeft", "GamepadDpadRight",
};
constexpr int kCount = static_cast<int>(std::size(kNames));
// Counted from the end, so keyboard keys can be added ahead of the gamepad section: 98 names less
// 15 buttons puts "GamepadA" at 83.
constexpr int kFirstGamepad = kCount - static_cast<int>(GamepadButton::Count);

struct Alias {
  std::string_view alias, name;
};
constexpr Alias kAliases[] = {{"Enter", "Return"}, {"Esc", "Escape"}, {"Up", "UpArrow"},
                              {"Down", "DownArrow"}, {"Left", "LeftArrow"}, {"Right", "RightArrow"}};

}  // namespace

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter: std::tolower is undefined for negative values, which a plain char can hold
  // for non-ASCII bytes.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

int keyCount() { return kCount; }

int keyIndex(std::string_view name) {
  for (int i = 0; i < kCount; ++i)
    if (sameName(kNames[i], name)) return i;
  // The second lookup ends in the table because each alias leads to a name listed there: "esc"
  // goes to "Escape", index 49.
  for (const Alias& a : kAliases)
    if (sameName(a.alias, name)) return keyIndex(a.name);
  return kNoKey;
}

std::string_view keyName(int key) { return key >= 0 && key < kCount ? kNames[key] : std::string_view(); }

int gamepadButtonKey(GamepadButton b) { return kFirstGamepad + static_cast<int>(b); }

}  // namespace nm
