#pragma once
// Components that point the game's follow camera (followTargetCar) at a car placed in the scene,
// and two markers. Both aimers act once, in their start step, which runs before the camera's own
// start step (the camera registers a later start ordering value), so the camera takes their car.
//
// setTargetCar sits on the camera's object and aims it at `cars`[stored "carIndex"] (car 0 when
// the key is missing or names no car of the list). selectCarScript aims the camera on `camera`'s
// object at `cars`[its own carIndex], only once some car index has been stored.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/object.h"

namespace nm {

class Camera;

class selectCarScript : public Component {
 public:
  std::vector<Ref<GameObject>> cars;
  Ref<Camera> camera;  // its object carries the followTargetCar
  int carIndex = 0;

  void start() override;
};

class setTargetCar : public Component {
 public:
  std::vector<Ref<GameObject>> cars;  // car index i at position i

  void start() override;
};

// Marks the object that holds a scene's cars; `target` is set in the scene.
class carParentScript : public Component {
 public:
  Ref<GameObject> target;
};

// Marks an object of the on-screen controls.
class buttonControl : public Component {};

}  // namespace nm

namespace nm {

// Hides its own object: the close button of a message (not enough money, free ride locked).
class hidePanelScript : public Component {
 public:
  void OnCloseClick() { gameObject().setActive(false); }
};

}  // namespace nm
