#include "vehicle/destroy_skidmark.h"

#include "platform/core/engine.h"

namespace nm {

namespace {
float now() { return static_cast<float>(engine().clock().time()); }
}  // namespace

void destroySkidmark::start() {
  startTime = now();
  laidAt_ = gameObject().position();
}

void destroySkidmark::fixedUpdate() {
  if (const Vec3 p = gameObject().position(); p != laidAt_) {
    startTime = now();
    laidAt_ = p;
    return;
  }
  // Asking again before the engine has removed the object is harmless.
  if (now() > startTime + lifeTime) engine().destroy(&gameObject());
}

}  // namespace nm
