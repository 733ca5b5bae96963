#pragma once
// Ends its skid-mark object `lifeTime` seconds of game time after its start step, in the first
// physics step past that time; a paused game (time scale 0) runs no physics steps, so it waits.
// A mark laid by a car's skid-mark pool goes back to that pool (switched off, to be laid again);
// any other mark, or one whose pool has gone with its car, is removed. The pool moves its oldest
// mark to the newest place once it is full, and switches a waiting mark on to lay it: a mark
// that has been moved or switched on again counts as laid anew.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace nm {

class destroySkidmark : public Component {
 public:
  float lifeTime = 1;  // seconds

  void onEnable() override;
  void start() override;
  void fixedUpdate() override;

 private:
  void laidAnew();
  float startTime = 0;  // game clock of the start step (or of the last lay)
  Vec3 laidAt_{0};
};

}  // namespace nm
