#pragma once
// The garage's paint button: takes the car on display to the showroom, where its paint and lights
// can be tried. It sits beside the menu controller, stores the car being browsed as "carIndex"
// (the key the showroom reads, and the one the garage's Next button writes anyway) and loads the
// showroom scene, which leads back to the garage.
#include <string>

#include "platform/core/component.h"

namespace nm {

class paintShopButton : public Component {
 public:
  std::string sceneName = "showroom";

  void OnPaintClick();
};

}  // namespace nm
