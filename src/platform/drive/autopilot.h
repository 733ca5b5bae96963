#pragma once
// An input source that drives the player's car on its own: it keeps to a lane of the road (which
// runs along world z) at a target speed, changes lanes to pass slower traffic it sees ahead with
// ray casts, and brakes when it is boxed in. Used by --autopilot and by attract modes.
#include <vector>

#include "platform/core/component.h"
#include "platform/drive/drive_input.h"

namespace nm {

class Autopilot : public Component, public DriveInputSource {
 public:
  float targetSpeedKPH = 120;
  // Lane centres across the road, world x, metres; the nearest one at the start is kept.
  std::vector<float> laneCenters{-5.25f, -1.75f, 1.75f, 5.25f};
  float roadCenterX = 0;         // lanes are relative to this
  float lookAheadSeconds = 2.6f; // how far ahead it looks, in seconds of travel
  float minLookAhead = 22;       // metres
  float laneChangeCooldown = 1.5f;

  int lane() const { return lane_; }
  bool blocked() const { return blocked_; }

  void start() override;
  void onEnable() override;
  void onDisable() override;
  DriveInput read(const CarController& car) override;

 private:
  bool laneClear(const CarController& car, int lane, float range) const;
  int lane_ = -1;
  float cooldown_ = 0;
  bool blocked_ = false;
};

}  // namespace nm
