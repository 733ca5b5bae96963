#pragma once
// Removes its skid-mark object `lifeTime` seconds of game time after its start step, in the first
// physics step past that time; a paused game (time scale 0) runs no physics steps, so it waits.
// The skid-mark pool moves its oldest mark to the newest place once it is full: a mark that has
// been moved counts as laid anew.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace nm {

class destroySkidmark : public Component {
 public:
  float lifeTime = 1;  // seconds

  void start() override;
  void fixedUpdate() override;

 private:
  float startTime = 0;  // game clock of the start step (or of the last move)
  Vec3 laidAt_{0};
};

}  // namespace nm
