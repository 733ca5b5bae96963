#include "showroom/showroom_car.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/data/content.h"
#include "platform/drive/car_controller.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/store/save_store.h"
#include "showroom/change_colors.h"
#include "showroom/cubemap_controller.h"
#include "showroom/mouse_orbit_improved.h"

namespace nm {

namespace {

// Gives the renderer its own copy of the material in `slot` and answers it (nullptr when the
// slot is empty).
std::shared_ptr<Material> ownCopy(MeshRenderer& r, int slot, std::shared_ptr<Material> shared = nullptr) {
  if (slot < 0 || static_cast<size_t>(slot) >= r.materials.size() || !r.materials[slot]) return nullptr;
  if (!shared) shared = r.materials[slot].ptr->clone();
  r.materials[slot].ptr = shared;
  return shared;
}

}  // namespace

std::string showroomCarPath(int index) { return "Cars/car" + std::to_string(index + 1) + "Prefab"; }

void ShowroomCar::start() {
  int index = saveStore().getInt("carIndex");
  std::string error;
  std::shared_ptr<Prefab> prefab = loadPrefab(showroomCarPath(index), error);
  if (!prefab && index != 0) {
    logInfo("ShowroomCar: the stored carIndex " + std::to_string(index) + " has no car template (" + error +
            "); showing car 0");
    index = 0;
    prefab = loadPrefab(showroomCarPath(0), error);
  }
  if (!prefab) {
    logInfo("ShowroomCar: no car to show: " + error);
    return;
  }
  GameObject* car = engine().instantiate(*prefab, gameObject().position(), gameObject().rotation());
  if (!car) return;
  car_ = car;
  // Parked: no physics moves it and no input drives it.
  if (Rigidbody* body = car->getComponent<Rigidbody>()) body->isKinematic = true;
  if (CarController* controller = car->getComponent<CarController>()) controller->controlEnabled = false;
  // The showroom places its own reflections; the ones a car brings for the runs stay off here.
  std::vector<CubemapController*> own;
  car->getComponentsInChildren(own, true);
  for (CubemapController* c : own) c->setEnabled(false);

  ChangeColors* cc = colors.get();
  if (MeshRenderer* body = car->getComponent<MeshRenderer>(); body && cc) {
    if (auto paint = ownCopy(*body, paintSlot)) {
      cc->carpaint.ptr = paint;
      // The first preset is the car's own paint.
      cc->front1 = paint->getColor("_Color");
      cc->back1 = paint->getColor("_BackColor");
    }
    cc->paint1.ptr = ownCopy(*body, trimSlot);
    cc->illumMat.ptr = headLamp_ = ownCopy(*body, headlightSlot);
    cc->illumMat2.ptr = tailLamp_ = ownCopy(*body, taillightSlot);
    glow_ = ownCopy(*body, glowSlot);
    if (cc->illumMat) cc->defColor = cc->illumMat->getColor("_IllumColor");
    // The four rims share one copy.
    std::shared_ptr<Material> rim;
    std::vector<MeshRenderer*> wheels;
    car->getComponentsInChildren(wheels);
    for (MeshRenderer* w : wheels)
      if (w != body) rim = ownCopy(*w, rimSlot, rim);
    cc->paint2.ptr = rim;
  }

  if (MouseOrbitImproved* o = orbit.get()) {
    GameObject* pivot = engine().createObject("ShowroomPivot", car);
    pivot->setLocalPosition({0, lookHeight, 0});
    pivot_ = pivot;
    o->target = pivot;
  }
}

void ShowroomCar::lateUpdate() {
  // A halo shows its lamp's light: the lamp's glow colour at full strength (its brightness stays
  // the halo's own). The head lamps' halos take "_Color", the tail lamps' "_RearColor".
  if (!glow_) return;
  auto tint = [this](const std::shared_ptr<Material>& lamp, const char* name) {
    if (!lamp) return;
    const Color c = lamp->getColor("_IllumColor");
    const float top = std::max({c.r, c.g, c.b});
    if (top > 1e-4f) glow_->setColor(name, {c.r / top, c.g / top, c.b / top, 1});
  };
  tint(headLamp_, "_Color");
  tint(tailLamp_, "_RearColor");
}

void ShowroomCar::OnBackClick() { engine().loadScene(backScene); }

}  // namespace nm
