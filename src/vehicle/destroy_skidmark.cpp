#include "vehicle/destroy_skidmark.h"

#include "platform/core/engine.h"
#include "platform/drive/skid_marks.h"

namespace nm {

namespace {
float now() { return static_cast<float>(engine().clock().time()); }
}  // namespace

void destroySkidmark::laidAnew() {
  startTime = now();
  laidAt_ = gameObject().position();
}

void destroySkidmark::onEnable() {
  // The first switch-on comes before the start step, which notes the time itself.
  if (started()) laidAnew();
}

void destroySkidmark::start() { laidAnew(); }

void destroySkidmark::fixedUpdate() {
  if (gameObject().position() != laidAt_) {
    laidAnew();
    return;
  }
  if (!(now() > startTime + lifeTime)) return;
  if (auto* slot = gameObject().getComponent<SkidMarkSlot>(); slot && slot->giveBack()) return;
  // Asking again before the engine has removed the object is harmless.
  engine().destroy(&gameObject());
}

}  // namespace nm
