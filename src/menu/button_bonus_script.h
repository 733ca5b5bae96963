#pragma once
// A one-time cross-promotion button drawn with the immediate-mode GUI. Its rectangle is given on
// a 480 x 320 reference screen that stretches to the real one (both axes on their own). Pressing
// it stores `gameName` = 1, opens `gameURL` (only http and https links are handed to the system)
// and adds 500 dollars to "playerMoney" (creating the key with 500). While the key `gameName`
// exists, with any value, the button is not drawn.
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/ui/gui.h"

namespace nm {

class buttonBonusScript : public Component {
 public:
  static constexpr int kBonus = 500;

  gui::Style gameButton;
  Rect buttonPositionDimension{10, 10, 100, 50};  // reference units
  std::string gameName;  // store key that marks the bonus as taken
  std::string gameURL;   // the link the button opens

  void onGUI() override;

  // Sets the GUI matrix so that a layout for screenWidth x screenHeight units fills the screen.
  static void AutoResize(float screenWidth, float screenHeight);

  // What a press does: the key, the link, the money.
  void takeBonus();
};

}  // namespace nm
