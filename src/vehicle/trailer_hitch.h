#pragma once
// Couples a trailer to a truck head. The trailer's kingpin carries a small trigger; once the
// head's fifth wheel (a collider on an object named "head", on the truck's body or on a kinematic
// body of its own below it) has come under it, slowly, and its centre is within `catchRadius` of
// the kingpin, the trailer is set over the fifth wheel's centre and, two physics steps later (once
// the move has reached the physics world), the ball joint is made to the head's body and the
// trailer's TrailerControl counts as coupled. The uncouple key frees it as a driver would: the trailer stops counting as coupled, so
// its leg winds down, and the joint lets go once the leg stands on its end; coupling again takes
// driving off and backing on anew.
#include <string>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/object.h"

namespace nm {

class BallJoint;
class Rigidbody;
class TrailerControl;

class trailerHitch : public Component {
 public:
  Ref<GameObject> kingpin;      // the coupling point, a child of the trailer
  Ref<BallJoint> joint;         // on the trailer, saved disabled
  std::string uncoupleKey = "T";
  float maxCoupleKPH = 20;      // the head must come in slower than this
  float catchRadius = 0.3f;     // metres, across the ground, between kingpin and fifth wheel

  void start() override;
  void update() override;
  void fixedUpdate() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

  bool coupled() const;
  // Coupled, or letting go while the leg winds down.
  bool held() const;
  void couple(GameObject& fifthWheel, Rigidbody& head);
  void uncouple();

 private:
  TrailerControl* trailer_ = nullptr;
  Ref<Rigidbody> pendingHead_;
  Ref<GameObject> underPin_;  // the fifth wheel under the kingpin, not yet caught
  int pendingSteps_ = 0;
  bool releasing_ = false;
};

}  // namespace nm
