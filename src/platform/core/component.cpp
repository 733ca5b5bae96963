/*
 * Keeps a component's own switches and passes enabling, disabling and routines on to the engine
 * its object belongs to.
 */
#include "platform/core/component.h"

#include "platform/core/engine.h"

namespace nm {

Component::~Component() { structureChanged(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && object_ && object_->activeInHierarchy() && !destroying_;
}

// The flag is kept even when no step can run yet: before awake, the engine reads it later in
// bringToLife() and enables the component then.
void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (shapesUi()) structureChanged();
  if (!object_ || !object_->engine() || !awoken_ || destroying_) return;
  if (on && object_->activeInHierarchy() && !live_)
    object_->engine()->enableComponent(*this);
  else if (!on && live_)
    object_->engine()->disableComponent(*this);
}

void Component::startRoutine(Routine r) {
  if (!object_ || !object_->engine()) return;  // a detached component cannot run routines
  object_->engine()->startRoutine(*this, std::move(r));
}

void Component::stopAllRoutines() {
  if (object_ && object_->engine()) object_->engine()->stopRoutines(*this);
}

}  // namespace nm
