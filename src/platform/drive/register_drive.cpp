/*
 * Makes the drive components known to the reflection layer under their names and fields, and
 * teaches it to turn the engine, gearbox and drive-type settings into JSON and back. The three
 * codecs share one convention: read() fills the value in place and returns an empty string on
 * success or a message on failure, and write() produces a form that read() understands.
 * registerDriveTypes() then ties each field name to a member. The codec specializations have to
 * stand before that function, because C++ requires a specialization to be declared before the
 * first use that would instantiate it.
 */
#include "platform/drive/register_drive.h"

#include <algorithm>

#include "platform/data/reflect.h"
#include "platform/drive/autopilot.h"
#include "platform/drive/brake_lights.h"
#include "platform/drive/car_audio.h"
#include "platform/drive/car_controller.h"
#include "platform/drive/chase_camera.h"
#include "platform/drive/mobile_controls.h"
#include "platform/drive/skid_marks.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/wheel_collider.h"

namespace nm {

// "engine": {"curve": [[rpm, N m], ...], "idleRpm", "redlineRpm", "frictionTorque", "freeRevRate"}
template <>
struct FieldCodec<EngineSettings> {
  static constexpr const char* kind = "engine";
  // Overlays the object on the settings that e already holds: a key that is absent leaves its
  // member as it was. With defaults in e, {"idleRpm": 800} changes the idle speed and keeps the
  // red line at 6800. Keys are handled one at a time and the first failing one ends the read, with
  // the members set before it keeping their new values.
  static std::string read(EngineSettings& e, const Json& j, LoadContext* ctx) {
    if (!j.is_object()) return "expected an object with the engine's settings";
    for (auto it = j.begin(); it != j.end(); ++it) {
      std::string err;
      const std::string& k = it.key();
      if (k == "curve") {
        std::vector<Vec2> pts;
        // The points go to a local list first, x as rpm and y as torque, so a curve that fails a
        // check below leaves e.curve untouched.
        err = FieldCodec<std::vector<Vec2>>::read(pts, *it, ctx);
        if (err.empty() && pts.size() < 2) err = "a torque curve needs at least two points";
        // EngineModel::maxTorque() looks for the first point at or above the rpm and needs them
        // sorted. Equal rpm is refused too: 1000, 2500, 2500 fails at i = 2, and the message
        // carries the index of the later point, counted from 0.
        for (size_t i = 1; err.empty() && i < pts.size(); ++i)
          if (pts[i].x <= pts[i - 1].x) err = std::string("/").append(std::to_string(i)).append(": the curve's rpm must rise");
        if (err.empty()) {
          e.curve.clear();
          for (Vec2 p : pts) e.curve.push_back({p.x, p.y});
        }
      } else if (k == "idleRpm") {
        err = FieldCodec<float>::read(e.idleRpm, *it, ctx);
      } else if (k == "redlineRpm") {
        err = FieldCodec<float>::read(e.redlineRpm, *it, ctx);
      } else if (k == "frictionTorque") {
        // Given as a positive number; EngineModel::torque() does the subtracting.
        err = FieldCodec<float>::read(e.frictionTorque, *it, ctx);
      } else if (k == "freeRevRate") {
        err = FieldCodec<float>::read(e.freeRevRate, *it, ctx);
      } else {
        // An unknown key is an error rather than ignored, so a misspelt setting cannot quietly
        // leave the default in force.
        err = "unknown engine setting \"" + k + "\"";
      }
      // The key is put in front of the message, so the reader sees which setting failed, as in
      // "/idleRpm: ...".
      if (!err.empty()) return "/" + k + ": " + err;
    }
    return {};
  }
  static Json write(const EngineSettings& e) {
    Json c = Json::array();
    // Each point becomes an [rpm, torque] pair, the shape that read() takes, so the default curve
    // starts with [1000, 180].
    for (auto& p : e.curve) c.push_back(Json::array({p.rpm, p.torque}));
    return {{"curve", c}, {"idleRpm", e.idleRpm}, {"redlineRpm", e.redlineRpm},
            {"frictionTorque", e.frictionTorque}, {"freeRevRate", e.freeRevRate}};
  }
};

// "gearbox": {"ratios": [...], "reverseRatio", "finalDrive", "efficiency", "upshiftRpm",
//             "downshiftRpm", "shiftTime"}
template <>
struct FieldCodec<GearboxSettings> {
  static constexpr const char* kind = "gearbox";
  // Works as the engine codec does: absent keys keep their present values, an unknown key is an
  // error and the first failure ends the read.
  static std::string read(GearboxSettings& g, const Json& j, LoadContext* ctx) {
    if (!j.is_object()) return "expected an object with the gearbox's settings";
    for (auto it = j.begin(); it != j.end(); ++it) {
      std::string err;
      const std::string& k = it.key();
      if (k == "ratios") {
        // The first entry is 1st gear, since Gearbox::ratioOf() looks up gear g at index g - 1. An
        // empty list is refused because setGear() clamps to the number of ratios and could then go
        // no higher than neutral.
        err = FieldCodec<std::vector<float>>::read(g.ratios, *it, ctx);
        if (err.empty() && g.ratios.empty()) err = "at least one forward gear";
      } else if (k == "reverseRatio") {
        // Written as a positive number; ratioOf() adds the minus sign. The defaults give -3.2 *
        // 3.7 = -11.84 overall.
        err = FieldCodec<float>::read(g.reverseRatio, *it, ctx);
      } else if (k == "finalDrive") {
        // Multiplies every gear, reverse included: 1st is 3.4 * 3.7 = 12.58 by default.
        err = FieldCodec<float>::read(g.finalDrive, *it, ctx);
      } else if (k == "efficiency") {
        err = FieldCodec<float>::read(g.efficiency, *it, ctx);
      } else if (k == "upshiftRpm") {
        err = FieldCodec<float>::read(g.upshiftRpm, *it, ctx);
      } else if (k == "downshiftRpm") {
        // Works together with upshiftRpm, as a downshift also needs the lower gear to stay under
        // 95% of it. By default 2700 rpm in 2nd would become about 4371 in 1st, below 5985, so the
        // box shifts down.
        err = FieldCodec<float>::read(g.downshiftRpm, *it, ctx);
      } else if (k == "shiftTime") {
        // In seconds. Gearbox::update() picks no gear until this time has run out after a shift.
        err = FieldCodec<float>::read(g.shiftTime, *it, ctx);
      } else {
        err = "unknown gearbox setting \"" + k + "\"";
      }
      if (!err.empty()) return "/" + k + ": " + err;
    }
    return {};
  }
  static Json write(const GearboxSettings& g) {
    return {{"ratios", g.ratios}, {"reverseRatio", g.reverseRatio}, {"finalDrive", g.finalDrive},
            {"efficiency", g.efficiency}, {"upshiftRpm", g.upshiftRpm}, {"downshiftRpm", g.downshiftRpm},
            {"shiftTime", g.shiftTime}};
  }
};

// "driveType": "front", "rear" or "all" (or 0, 1, 2).
template <>
struct FieldCodec<DriveType> {
  static constexpr const char* kind = "driveType";
  // Accepts a name or its number, so "rear" and 1 mean the same. Names must match exactly in lower
  // case, and a number must be a JSON integer: 1.0 is refused. On failure v keeps its value.
  static std::string read(DriveType& v, const Json& j, LoadContext*) {
    static const char* names[] = {"front", "rear", "all"};
    for (int i = 0; i < 3; ++i)
      if ((j.is_string() && j.get<std::string>() == names[i]) || (j.is_number_integer() && j.get<int>() == i)) {
        // The position in the list is cast straight to the enum, so the order of the names must
        // follow the values of DriveType, here and in write().
        v = static_cast<DriveType>(i);
        return {};
      }
    return "expected \"front\", \"rear\" or \"all\", got " + j.dump();
  }
  static Json write(const DriveType& v) {
    static const char* names[] = {"front", "rear", "all"};
    // The clamp keeps the index inside the list: a stray value of 5 is written as "all" and -1 as
    // "front".
    return names[std::clamp(static_cast<int>(v), 0, 2)];
  }
};

// Registers each component with the members that data may set. The strings are the keys that data
// uses, so renaming one breaks data that holds the old name, while a member can be renamed freely
// if its pointer here follows.
void registerDriveTypes() {
  registerComponent<CarController>("CarController")
      .field("frontLeft", &CarController::frontLeft)
      .field("frontRight", &CarController::frontRight)
      .field("rearLeft", &CarController::rearLeft)
      .field("rearRight", &CarController::rearRight)
      .field("frontLeftVisual", &CarController::frontLeftVisual)
      .field("frontRightVisual", &CarController::frontRightVisual)
      .field("rearLeftVisual", &CarController::rearLeftVisual)
      .field("rearRightVisual", &CarController::rearRightVisual)
      .field("driveType", &CarController::driveType)
      .field("frontTorqueShare", &CarController::frontTorqueShare)
      .field("engine", &CarController::engine)
      .field("gearbox", &CarController::gearbox)
      .field("launchRpm", &CarController::launchRpm)
      .field("maxBrakeTorque", &CarController::maxBrakeTorque)
      .field("brakeBalance", &CarController::brakeBalance)
      .field("handbrakeTorque", &CarController::handbrakeTorque)
      .field("rollingResistance", &CarController::rollingResistance)
      .field("maxSteerAngle", &CarController::maxSteerAngle)
      .field("steerGripG", &CarController::steerGripG)
      .field("steerAtSpeedShare", &CarController::steerAtSpeedShare)
      .field("steerAtSpeedKPH", &CarController::steerAtSpeedKPH)
      .field("steerRate", &CarController::steerRate)
      .field("steerReturnRate", &CarController::steerReturnRate)
      .field("headingHoldRate", &CarController::headingHoldRate)
      .field("headingHoldMaxDegrees", &CarController::headingHoldMaxDegrees)
      .field("stabilityAssist", &CarController::stabilityAssist)
      .field("sideslipLimit", &CarController::sideslipLimit)
      .field("tractionControl", &CarController::tractionControl)
      .field("antiLockBrakes", &CarController::antiLockBrakes)
      .field("dragCoefficient", &CarController::dragCoefficient)
      .field("downforceCoefficient", &CarController::downforceCoefficient)
      .field("centerOfMass", &CarController::centerOfMass)
      .field("handbrakeInput", &CarController::handbrakeInput)
      .field("controlEnabled", &CarController::controlEnabled)
      .dumpExtra([](const CarController& c, Json& o) {
        // Live values taken from getters when the dump is made. They are not registered as fields,
        // so they appear in the dump without becoming settings.
        o["speedKPH"] = c.speed();
        o["rpm"] = c.engineRpm();
        o["gear"] = c.gear();
        o["sideslip"] = c.sideslip();
        o["steerAngle"] = c.steerAngle();
      });
  registerComponent<CarAudio>("CarAudio")
      .field("engineSource", &CarAudio::engineSource)
      .field("skidSource", &CarAudio::skidSource)
      .field("clipRpm", &CarAudio::clipRpm)
      .field("minPitch", &CarAudio::minPitch)
      .field("maxPitch", &CarAudio::maxPitch)
      .field("idleVolume", &CarAudio::idleVolume)
      .field("fullVolume", &CarAudio::fullVolume)
      .field("response", &CarAudio::response)
      .field("skidSlipStart", &CarAudio::skidSlipStart)
      .field("skidSlipFull", &CarAudio::skidSlipFull)
      .field("skidVolume", &CarAudio::skidVolume);
  registerComponent<SkidMarks>("SkidMarks")
      .field("markPrefab", &SkidMarks::markPrefab)
      .field("slipThreshold", &SkidMarks::slipThreshold)
      .field("markSpacing", &SkidMarks::markSpacing)
      .field("maxMarks", &SkidMarks::maxMarks)
      .field("lift", &SkidMarks::lift)
      .field("fadeSeconds", &SkidMarks::fadeSeconds);
  // Registered by name alone, with no fields to set.
  registerComponent<SkidMarkSlot>("SkidMarkSlot");
  registerComponent<BrakeLights>("BrakeLights")
      .field("slot", &BrakeLights::slot)
      .field("glowSlot", &BrakeLights::glowSlot)
      .field("brakeGlow", &BrakeLights::brakeGlow)
      .field("threshold", &BrakeLights::threshold)
      .field("response", &BrakeLights::response);
  // Every public data member of the camera has its entry here. The private following state, such
  // as the heading and the damped reach, stays out, as the camera works it out while running.
  registerComponent<ChaseCamera>("ChaseCamera")
      .field("target", &ChaseCamera::target)
      .field("distance", &ChaseCamera::distance)
      .field("height", &ChaseCamera::height)
      .field("lookAhead", &ChaseCamera::lookAhead)
      .field("lookHeight", &ChaseCamera::lookHeight)
      .field("positionDamping", &ChaseCamera::positionDamping)
      .field("rotationDamping", &ChaseCamera::rotationDamping)
      .field("baseFieldOfView", &ChaseCamera::baseFieldOfView)
      .field("maxFieldOfView", &ChaseCamera::maxFieldOfView)
      .field("fovFullSpeedKPH", &ChaseCamera::fovFullSpeedKPH)
      .field("speedPullBack", &ChaseCamera::speedPullBack)
      .field("groundClearance", &ChaseCamera::groundClearance)
      .field("snapOnNewTarget", &ChaseCamera::snapOnNewTarget)
      .field("frameBySize", &ChaseCamera::frameBySize)
      .field("referenceRear", &ChaseCamera::referenceRear)
      .field("referenceTop", &ChaseCamera::referenceTop)
      .field("sizePullBack", &ChaseCamera::sizePullBack)
      .field("sizeRaise", &ChaseCamera::sizeRaise)
      .field("tallPullBack", &ChaseCamera::tallPullBack)
      .field("tallRaise", &ChaseCamera::tallRaise)
      .field("sizeDamping", &ChaseCamera::sizeDamping);
  // Limits are applied by the component, not here: update() clamps tiltFullLockDegrees to 1..89
  // and holds the dead zone at least half a degree below it, and start() ignores a startMode
  // outside 0..2.
  registerComponent<MobileControls>("MobileControls")
      .field("visible", &MobileControls::visible)
      .field("wheelSteerDegrees", &MobileControls::wheelSteerDegrees)
      .field("tiltFullLockDegrees", &MobileControls::tiltFullLockDegrees)
      .field("tiltDeadZoneDegrees", &MobileControls::tiltDeadZoneDegrees)
      .field("startMode", &MobileControls::startMode);
  registerComponent<Autopilot>("Autopilot")
      .field("targetSpeedKPH", &Autopilot::targetSpeedKPH)
      .field("laneCenters", &Autopilot::laneCenters)
      .field("roadCenterX", &Autopilot::roadCenterX)
      .field("lookAheadSeconds", &Autopilot::lookAheadSeconds)
      .field("minLookAhead", &Autopilot::minLookAhead)
      .field("followSeconds", &Autopilot::followSeconds)
      .field("laneChangeCooldown", &Autopilot::laneChangeCooldown);
}

}  // namespace nm
