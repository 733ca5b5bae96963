#pragma once
// The showroom's stage: puts the car the player chose in the garage (the stored "carIndex") on
// this object's spot, parked, with its own copies of its paint and light materials so that what
// the player tries here never reaches the runs, and hands those materials to the colour presets
// and the car to the orbit camera. The lamps' halos take the colour the presets give the lamps.
// The back button returns to the garage.
#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace nm {

class ChangeColors;
class Material;
class MouseOrbitImproved;

// The resource path of the car template with this 0-based index ("Cars/car1Prefab" for 0).
std::string showroomCarPath(int index);

class ShowroomCar : public Component {
 public:
  Ref<ChangeColors> colors;
  Ref<MouseOrbitImproved> orbit;
  // Material slots of the car body's renderer, and of the wheels' renderers for the rims.
  int paintSlot = 0;
  int trimSlot = 2;
  int headlightSlot = 3;
  int taillightSlot = 4;
  int glowSlot = 5;  // the lamps' halos (glow shader), tinted like their lamps every frame
  int rimSlot = 1;
  // Height above the car's origin that the orbit camera circles.
  float lookHeight = 0.7f;
  std::string backScene = "garage";

  void start() override;
  void lateUpdate() override;
  void OnBackClick();

  GameObject* car() const { return car_.get(); }

 private:
  Ref<GameObject> car_;
  Ref<GameObject> pivot_;
  std::shared_ptr<Material> headLamp_, tailLamp_, glow_;
};

}  // namespace nm
