#pragma once
// An input source that drives the car controller on its own object: it keeps to a lane of the
// road (which runs along world z) at a target speed, changes lanes to pass slower traffic that
// it sees ahead with ray casts, and brakes to follow when every way past is blocked ("boxed in").
// Used by --autopilot and by attract modes; switching it off hands the car back to the player.
//
// Traffic is anything solid the rays meet that faces them (cars, kinematic or not, walls); its
// speed is judged from how fast the gap to it closes, so cars moved by setting their pose count
// as well as simulated ones. Traffic closing on us faster than we drive (oncoming) is dodged at
// once; with oncomingOnTheLeft the lanes left of roadCenterX are the oncoming half of a two-way
// road: the car looks further ahead for it, and returns to the right half when it can.
#include <vector>

#include "platform/core/component.h"
#include "platform/drive/drive_input.h"

namespace nm {

class Collider;

class Autopilot : public Component, public DriveInputSource {
 public:
  float targetSpeedKPH = 120;
  // Lane centres across the road (world x, metres, relative to roadCenterX); the car takes the
  // nearest one when it starts.
  std::vector<float> laneCenters{-5.25f, -1.75f, 1.75f, 5.25f};
  float roadCenterX = 0;
  float lookAheadSeconds = 3.0f;  // how far ahead it looks, in seconds of travel
  float minLookAhead = 30;        // metres
  float followSeconds = 1.4f;     // the gap it keeps behind traffic it cannot pass, in seconds
  float laneChangeCooldown = 2.0f;  // seconds between two lane changes
  bool oncomingOnTheLeft = false;

  int lane() const { return lane_; }
  bool blocked() const { return blocked_; }
  // What it last saw in its lane: metres to it (negative: nothing) and its speed in km/h.
  float gapAhead() const { return gap_; }
  float speedAheadKPH() const { return aheadKPH_; }

  void start() override;
  void onEnable() override;
  void onDisable() override;
  DriveInput read(const CarController& car) override;

 private:
  void attach();
  bool castAhead(const CarController& car, float x, float fromZ, float range, float& distance,
                 Collider** what) const;
  bool laneClear(const CarController& car, int lane, float range) const;
  // Metres of free lane ahead of our front (0 when something is beside us), up to `range`.
  // Once it is known to be less than `atLeast`, the rays left are not cast and the answer is only
  // some figure below `atLeast`: enough for a caller that only wants a lane with that much room.
  float laneFree(const CarController& car, int lane, float range, float atLeast = 0) const;
  int lane_ = -1;
  float cooldown_ = 0;
  bool blocked_ = false;
  float gap_ = -1;
  float aheadKPH_ = 0;
  int sight_ = 0;  // steps the thing ahead has been seen in a row
  Collider* lastAhead_ = nullptr;  // compared only, never dereferenced
};

}  // namespace nm
