/*
 * Ties the public fields of the vehicle components to string names in the reflection registry, so
 * that content can set them by name. One function makes a chained call per component type:
 * registerComponent names the type, and each field call pairs a name with a member pointer.
 * Private members are left out, so working state such as a pending coupling does not come from
 * content. The trailer headers only forward-declare WheelCollider and BallJoint, so their full
 * definitions are included here.
 */
#include "vehicle/register_vehicle.h"

#include "platform/data/reflect.h"
#include "platform/physics/joints.h"
#include "platform/physics/wheel_collider.h"
#include "vehicle/car_control.h"
#include "vehicle/car_gauges.h"
#include "vehicle/crash_sounds.h"
#include "vehicle/destroy_skidmark.h"
#include "vehicle/siren_light_script.h"
#include "vehicle/trailer_control.h"
#include "vehicle/trailer_hitch.h"

namespace nm {

void registerVehicleTypes() {
  registerComponent<CarControl>("CarControl")
      .field("contPointCoord", &CarControl::contPointCoord)
      .field("hitPoints", &CarControl::hitPoints)
      .field("isAlife", &CarControl::isAlife)
      .field("fire", &CarControl::fire)
      .field("smoke", &CarControl::smoke)
      .field("isCrash", &CarControl::isCrash)
      .field("closeMoney", &CarControl::closeMoney)
      .field("clearStage", &CarControl::clearStage)
      .field("isClearStage", &CarControl::isClearStage)
      .field("roundMoney", &CarControl::roundMoney);
  registerComponent<crashSounds>("crashSounds")
      .field("sounds", &crashSounds::sounds)
      .field("name", &crashSounds::name);
  // startTime is listed, but start() overwrites it with the game clock, so a value from content
  // does not shift the blinking.
  registerComponent<sirenLightScript>("sirenLightScript")
      .field("lightTime", &sirenLightScript::lightTime)
      .field("stopTime", &sirenLightScript::stopTime)
      .field("isLight", &sirenLightScript::isLight)
      .field("startTime", &sirenLightScript::startTime)
      .field("camera", &sirenLightScript::camera)
      .field("faceMainCamera", &sirenLightScript::faceMainCamera);
  registerComponent<destroySkidmark>("destroySkidmark").field("lifeTime", &destroySkidmark::lifeTime);
  // Some of these change while the game runs: with a first wheel present, carSpeedKPH is measured
  // anew in each physics step, whereas inputTorque is read only while coupled, so a free trailer
  // keeps the value from content. The masses count only at start, where they are summed: 8000 kg
  // empty with 2000 kg of cargo gives a body of 10000 kg. wheelVisuals pairs with wColAll by
  // index.
  registerComponent<TrailerControl>("TrailerControl")
      .field("isConnected", &TrailerControl::isConnected)
      .field("support", &TrailerControl::support)
      .field("supportUpY", &TrailerControl::supportUpY)
      .field("supportLength", &TrailerControl::supportLength)
      .field("wColAll", &TrailerControl::wColAll)
      .field("carSpeedKPH", &TrailerControl::carSpeedKPH)
      .field("maxBrake", &TrailerControl::maxBrake)
      .field("minBrake", &TrailerControl::minBrake)
      .field("inputTorque", &TrailerControl::inputTorque)
      .field("COM", &TrailerControl::COM)
      .field("frictionForwardExtremumValue", &TrailerControl::frictionForwardExtremumValue)
      .field("frictionForwardMinValue", &TrailerControl::frictionForwardMinValue)
      .field("frictionSidewaysExtremumValue", &TrailerControl::frictionSidewaysExtremumValue)
      .field("frictionSidewaysMinValue", &TrailerControl::frictionSidewaysMinValue)
      .field("trailerMass", &TrailerControl::trailerMass)
      .field("cargoMass", &TrailerControl::cargoMass)
      .field("frictionUnit", &TrailerControl::frictionUnit)
      .field("wheelVisuals", &TrailerControl::wheelVisuals);
  registerComponent<trailerHitch>("trailerHitch")
      .field("kingpin", &trailerHitch::kingpin)
      .field("joint", &trailerHitch::joint)
      .field("uncoupleKey", &trailerHitch::uncoupleKey)
      .field("maxCoupleKPH", &trailerHitch::maxCoupleKPH)
      .field("catchRadius", &trailerHitch::catchRadius);
  registerComponent<CarGauges>("CarGauges")
      .field("speedText", &CarGauges::speedText)
      .field("hitPointBar", &CarGauges::hitPointBar)
      .field("hitPointText", &CarGauges::hitPointText)
      .field("fullColor", &CarGauges::fullColor)
      .field("halfColor", &CarGauges::halfColor)
      .field("lowColor", &CarGauges::lowColor);
}

}  // namespace nm
