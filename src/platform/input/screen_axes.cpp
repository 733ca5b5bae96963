#include "platform/input/screen_axes.h"

namespace nm {

Vec3 deviceToScreenAxes(Vec3 d, int screenAngle) {
  const int quarter = (((screenAngle + 45) % 360 + 360) % 360) / 90;
  switch (quarter) {
    case 1: return {-d.y, d.x, d.z};   // the device's right edge points up the picture
    case 2: return {-d.x, -d.y, d.z};  // upside down
    case 3: return {d.y, -d.x, d.z};   // the device's left edge points up the picture
    default: return d;
  }
}

}  // namespace nm
