/*
 * Binds the traffic component classes to string names and their public members to string keys, so
 * that generic code can reach them without knowing the classes. State that is private in a
 * component has no member pointer to bind, so dumpExtra callbacks read it through const accessors
 * and write it into a JSON object. A member added to one of these classes stays out of the
 * registry until a line is added here.
 */
#include "traffic/register_traffic.h"

#include "platform/data/reflect.h"
#include "traffic/car_bot_script.h"
#include "traffic/car_bot_wo_phys.h"
#include "traffic/visibility.h"
#include "traffic/way_point_script.h"

namespace nm {

void registerTrafficTypes() {
  // The flag outlives the call, so a repeated call returns before it registers a name a second
  // time.
  static bool done = false;
  if (done) return;
  done = true;
  // The compiler checks the member pointer but not the string beside it: renaming a member in C++
  // leaves its key as it was, and changing the key breaks whatever refers to it by that text.
  // isBecomeVisible has a getter and no setter, so it is dumped as a value and not bound as a
  // field.
  registerComponent<wayPointScript>("wayPointScript")
      .field("speed", &wayPointScript::speed)
      .field("nextTargets", &wayPointScript::nextTargets)
      .field("waypointVhicle", &wayPointScript::waypointVhicle)
      .field("parentTrack", &wayPointScript::parentTrack)
      .field("isRespawn", &wayPointScript::isRespawn)
      .dumpExtra([](const wayPointScript& w, Json& o) { o["isBecomeVisible"] = w.isBecomeVisible(); });
  // The cached body and the id it belongs to are left out, because carBody() rebuilds both from
  // `car`.
  registerComponent<visibleTriggerScript>("visibleTriggerScript")
      .field("car", &visibleTriggerScript::car)
      .field("isCollide", &visibleTriggerScript::isCollide)
      .field("i", &visibleTriggerScript::i);
  registerComponent<cameraTriggerScript>("cameraTriggerScript");
  // The volume's own reference to the car is not a field: awake() copies it from the
  // visibleTriggerScript on the same object.
  registerComponent<trafficVolumeScript>("trafficVolumeScript").field("followCar", &trafficVolumeScript::followCar);
  // The fields mix tuning values such as maxSteer with values the car rewrites while driving, such
  // as inputSteer and carSpeedKPH. The cached body and sound pointers appear neither here nor in
  // the extra dump.
  registerComponent<carBotScript>("carBotScript")
      .field("wColDrive", &carBotScript::wColDrive)
      .field("wColSteer", &carBotScript::wColSteer)
      .field("wColAll", &carBotScript::wColAll)
      .field("sqrVelx", &carBotScript::sqrVelx)
      .field("sqrvelz", &carBotScript::sqrvelz)
      .field("gearRatio", &carBotScript::gearRatio)
      .field("currentGear", &carBotScript::currentGear)
      .field("maxEngineTorque", &carBotScript::maxEngineTorque)
      .field("minEngineTorque", &carBotScript::minEngineTorque)
      .field("engineTorque", &carBotScript::engineTorque)
      .field("maxEngineRPM", &carBotScript::maxEngineRPM)
      .field("minEngineRPM", &carBotScript::minEngineRPM)
      .field("xxEngineRPM", &carBotScript::xxEngineRPM)
      .field("engineRPM", &carBotScript::engineRPM)
      .field("carSpeedKPH", &carBotScript::carSpeedKPH)
      .field("steer", &carBotScript::steer)
      .field("maxSteer", &carBotScript::maxSteer)
      .field("minSteer", &carBotScript::minSteer)
      .field("maxBrake", &carBotScript::maxBrake)
      .field("minBrake", &carBotScript::minBrake)
      .field("inputSteer", &carBotScript::inputSteer)
      .field("inputTorque", &carBotScript::inputTorque)
      .field("COM", &carBotScript::COM)
      .field("PoV", &carBotScript::PoV)
      .field("target", &carBotScript::target)
      .field("currentWaypoint", &carBotScript::currentWaypoint)
      .field("currentWaypointObject", &carBotScript::currentWaypointObject)
      .field("randomTargets", &carBotScript::randomTargets)
      .field("RelativeWaypointPosition", &carBotScript::RelativeWaypointPosition)
      .field("frictionForwardExtremumValue", &carBotScript::frictionForwardExtremumValue)
      .field("frictionForwardMinValue", &carBotScript::frictionForwardMinValue)
      .field("frictionSidewaysExtremumValue", &carBotScript::frictionSidewaysExtremumValue)
      .field("frictionSidewaysMinValue", &carBotScript::frictionSidewaysMinValue)
      .field("shiftDelay", &carBotScript::shiftDelay)
      .field("hitPoints", &carBotScript::hitPoints)
      .field("isAlife", &carBotScript::isAlife)
      .field("isStop", &carBotScript::isStop)
      .field("stopCount", &carBotScript::stopCount)
      .field("isRear", &carBotScript::isRear)
      .field("rearCount", &carBotScript::rearCount)
      .field("stopTime", &carBotScript::stopTime)
      .dumpExtra([](const carBotScript& b, Json& o) {
        // Shared by both curves, so wfcF and wfcS come out with the same five keys.
        auto curve = [](const WheelFrictionCurve& c) {
          return Json{{"extremumSlip", c.extremumSlip}, {"extremumValue", c.extremumValue},
                      {"asymptoteSlip", c.asymptoteSlip}, {"asymptoteValue", c.asymptoteValue},
                      {"stiffness", c.stiffness}};
        };
        const Vec3 v = b.localVelocity();
        o["wfcF"] = curve(b.forwardCurve());
        o["wfcS"] = curve(b.sidewaysCurve());
        // From here on the keys follow the private member names, not the accessors:
        // shiftBlockSeconds() returns deltaTimeShift, and reverseStartTime() further down returns
        // rearTime.
        o["deltaTimeShift"] = b.shiftBlockSeconds();
        o["isNeutral"] = b.neutral();
        o["canShiftUp"] = b.shiftUpAllowed();
        o["canShiftDown"] = b.shiftDownAllowed();
        // The three start times are points on the game clock, whereas deltaTimeShift above is a
        // length of time.
        o["startTimeShiftUp"] = b.shiftUpStartTime();
        o["startTimeShiftDown"] = b.shiftDownStartTime();
        o["startTimeShiftDelay"] = b.shiftDelayStartTime();
        o["rearTime"] = b.reverseStartTime();
        o["relativeVelocity"] = Json::array({v.x, v.y, v.z});
      });
  // A preset oldAngles has no effect on driving, since the step overwrites it from the object's
  // rotation before reading it. This class has no private data, so it needs no extra dump.
  registerComponent<carBotScriptWOPhys>("carBotScriptWOPhys")
      .field("currentWaypointObject", &carBotScriptWOPhys::currentWaypointObject)
      .field("oldAngles", &carBotScriptWOPhys::oldAngles)
      .field("visibleTrigger", &carBotScriptWOPhys::visibleTrigger);
}

}  // namespace nm
