#include "run/part_script.h"

#include "platform/physics/collider.h"

namespace nm {

void partScript::awake() { showClosedObject(false); }

void partScript::onTriggerEnter(Collider& other) {
  if (other.tag() == "Car") isCollide = true;
}

void partScript::showClosedObject(bool on) {
  if (GameObject* o = closedObject.get()) o->setActive(on);
}

}  // namespace nm
