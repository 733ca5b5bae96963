#pragma once
// Traffic cars sleep unless the camera is near. Each car has a companion trigger volume tagged
// "visibleTrigger" with visibleTriggerScript; the camera carries a volume with
// cameraTriggerScript. The camera's volume entering a car's volume wakes the car (active, body
// under physics) unless that volume overlaps another car's; leaving it puts the car to sleep
// (inactive, body kinematic).
//
// The car's volume must stay in the world while its car is inactive, so it cannot sit below the
// car: trafficVolumeScript lifts it to the roots when the car is made and, where the driver does
// not drag it along itself, keeps it on the car.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/object.h"

namespace nm {

class Rigidbody;

class visibleTriggerScript : public Component {
 public:
  Ref<GameObject> car;
  // Set on meeting another "visibleTrigger" volume, cleared on leaving one: the last event only.
  bool isCollide = false;
  // Other "visibleTrigger" volumes overlapping this one.
  int i = 0;

  // The new car sleeps: its body becomes kinematic; the car stays active.
  void start() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

  // The car's body, found once.
  Rigidbody* carBody();

 private:
  Rigidbody* body_ = nullptr;
  SlotId bodyOf_;
};

class cameraTriggerScript : public Component {
 public:
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;
};

// On a car's "visibleTrigger" volume, created as a child of the car in its template. At the
// start step the volume moves to the roots, keeping its world pose; with `followCar` it then
// takes the car's world position in every physics step (a physics-driven car does not move its
// volume itself). It goes when the car goes.
class trafficVolumeScript : public Component {
 public:
  bool followCar = true;

  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void update() override;

 private:
  Ref<GameObject> car_;
};

}  // namespace nm
