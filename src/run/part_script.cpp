#include "run/part_script.h"

#include <vector>

#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"

namespace nm {

void partScript::awake() {
  // The closing object stays hidden until the pool first parks this segment at the rear, deep
  // in a run: its shapes are made now, with the segment, rather than in that frame.
  if (GameObject* o = closedObject.get()) {
    std::vector<MeshFilter*> shapes;
    o->getComponentsInChildren(shapes, true);
    for (MeshFilter* f : shapes) f->mesh();
  }
  showClosedObject(false);
}

void partScript::onTriggerEnter(Collider& other) {
  if (other.tag() == "Car") isCollide = true;
}

void partScript::showClosedObject(bool on) {
  if (GameObject* o = closedObject.get()) o->setActive(on);
}

}  // namespace nm
