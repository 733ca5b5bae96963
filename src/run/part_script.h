#pragma once
// One road segment of the endless road. It sits on the segment's root object, beside the trigger
// volume that covers the segment: the car (tag "Car") entering that volume sets `isCollide`,
// which tells the run controller's pool to bring the next segment forward. The pool also sets
// `isVisible` on the segment it has just placed ahead, which the segment's traffic waypoints
// watch to put their cars back in place.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/data/asset.h"

namespace nm {

class partScript : public Component {
 public:
  // Closes the road; an object of the segment, shown only while the segment is the rearmost
  // visible one. Every segment template sets it.
  Ref<GameObject> closedObject;
  bool isCollide = false;
  bool isVisible = false;
  // Traffic car templates that the segment's waypoints spawn from.
  std::vector<Asset<Prefab>> traffic;

  // Creation step: hides the closing object.
  void awake() override;
  void onTriggerEnter(Collider& other) override;

  // Shows or hides the closing object (when the segment has one).
  void showClosedObject(bool on);
};

}  // namespace nm
