#pragma once
// Key names as content and game code use them ("M", "Space", "Escape", "F1", "UpArrow",
// "LeftShift", "0".."9", "GamepadA", ...). A key is an index into a fixed table; names are matched
// without regard to case.
#include <string_view>

namespace nm {

enum : int { kNoKey = -1 };

// The number of keys in the table.
int keyCount();
// The index of a key name, or kNoKey.
int keyIndex(std::string_view name);
// Names of keys and axes compare without regard to letter case.
bool sameName(std::string_view a, std::string_view b);
// The canonical name of a key index ("" when out of range).
std::string_view keyName(int key);

// The gamepad buttons, in the order of the key table's gamepad section.
enum class GamepadButton : int {
  A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
  DpadUp, DpadDown, DpadLeft, DpadRight, Count
};
int gamepadButtonKey(GamepadButton b);

}  // namespace nm
