#pragma once
// Scripted clicks for the headless runner and tests. They go through the real pointer path: the
// mouse moves to the centre of the object's rectangle and its left button is pressed now (taking
// effect at the next input sample) and released at the end of that frame, so the button's
// handlers run in the frame after the press. Whatever is on top at that point decides, and an
// unclickable button ignores the click, as it would a player's.
#include <optional>
#include <string_view>

namespace nm {
class GameObject;
}

namespace nm::ui {

// Answers false (and logs why) when there is no UI system or the object is not on an active
// canvas; nothing is pressed then.
bool scriptClick(GameObject& target);

// The first active, clickable button (in the engine's find order) with a binding to `handler`,
// and to `arg` when given; nullptr when none.
GameObject* findButtonByHandler(std::string_view handler, std::optional<int> arg = std::nullopt);

}  // namespace nm::ui
