/*
 * Chooses the car that the garage's follow camera looks at. Both start steps find a
 * followTargetCar, pick a car from their list through carAt and write it to `target`. When no
 * camera or car is found, `target` keeps its value.
 */
#include "menu/car_display.h"

#include <string>

#include "camera/follow_target_car.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/store/save_store.h"

namespace nm {

namespace {

// The car at `index`, or nullptr (logged) when the list has none there.
GameObject* carAt(const std::vector<Ref<GameObject>>& cars, int index, const Component& who, const char* type) {
  // The lower bound is tested first because the cast would turn -1 into a huge index.
  if (index >= 0 && static_cast<size_t>(index) < cars.size()) return cars[static_cast<size_t>(index)].get();
  logInfo(std::string(type) + " on \"" + who.gameObject().path() + "\": car " + std::to_string(index) +
          " is not one of the " + std::to_string(cars.size()) + " cars");
  return nullptr;
}

}  // namespace

void selectCarScript::start() {
  // Only the key's presence matters here; the car comes from this component's own carIndex.
  if (!saveStore().hasKey("carIndex")) return;
  Camera* cam = camera.get();
  auto* follow = cam ? cam->gameObject().getComponent<followTargetCar>() : nullptr;
  if (!follow) {
    logInfo("selectCarScript on \"" + gameObject().path() + "\": its camera carries no followTargetCar");
    return;
  }
  if (GameObject* car = carAt(cars, carIndex, *this, "selectCarScript")) follow->target = car;
}

void setTargetCar::start() {
  auto* follow = gameObject().getComponent<followTargetCar>();
  if (!follow) {
    logInfo("setTargetCar on \"" + gameObject().path() + "\": its object carries no followTargetCar");
    return;
  }
  int index = 0;
  if (saveStore().hasKey("carIndex")) {
    index = saveStore().getInt("carIndex");
    if (index < 0 || static_cast<size_t>(index) >= cars.size()) {
      logInfo("setTargetCar on \"" + gameObject().path() + "\": the stored carIndex " + std::to_string(index) +
              " names none of the " + std::to_string(cars.size()) + " cars; using car 0");
      // With 3 cars a stored 5 becomes 0. An empty list also gets here, and carAt then logs and
      // returns nullptr.
      index = 0;
    }
  }
  if (GameObject* car = carAt(cars, index, *this, "setTargetCar")) follow->target = car;
}

}  // namespace nm
