#pragma once
// Where the parts of a full-screen ad sit on a screen of a given size in pixels (origin top left,
// y down). Drawing and hit-testing share it, so the close button works where it is drawn.
#include "platform/core/math.h"

namespace nm {

struct AdLayout {
  float unit = 1;           // pixels per layout unit: 1 on a 720-pixel-high screen
  Rect art;                 // the picture: backdrop and car
  Rect closeButton;         // top right; also where the countdown stands before it can close
  Rect callToAction;        // the button under the text
  Vec2 headline{0};         // top left of the headline
  Vec2 tagline{0};
  Vec2 badge{0};            // the small "Ad" mark, top left
  float headlineSize = 0;   // text heights in pixels
  float taglineSize = 0;
  float buttonTextSize = 0;
};

AdLayout adLayout(Vec2 screenSize);

}  // namespace nm
