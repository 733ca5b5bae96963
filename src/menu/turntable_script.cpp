/*
 * Rotates by speed times frame time (12 degrees per second over 0.5 s gives 6) and skips frames
 * without elapsed time.
 */
#include "menu/turntable_script.h"

#include "platform/core/engine.h"

namespace nm {

void turntableScript::update() {
  const float dt = engine().clock().deltaTime();
  if (dt <= 0) return;
  gameObject().rotate(Vec3(0, degreesPerSecond * dt, 0), Space::World);
}

}  // namespace nm
