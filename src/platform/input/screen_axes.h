#pragma once
// A phone's motion sensor reports in the device's natural axes (x toward its right edge, y toward
// its top, z out of the screen, as held upright); the game reads tilt in the axes of the picture,
// which the system turns with the device. `screenAngle` is how far the picture is turned from the
// natural orientation, counter-clockwise in degrees (0, 90, 180 or 270; others are rounded to the
// nearest quarter turn).
#include "platform/core/math.h"

namespace nm {

Vec3 deviceToScreenAxes(Vec3 device, int screenAngle);

}  // namespace nm
