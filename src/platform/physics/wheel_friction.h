#pragma once
// Tyre friction and suspension settings of a wheel collider.

namespace nm {

// Grip against slip. Slip is a sliding speed in m/s at the contact patch: along the wheel's
// heading, the wheel's surface speed less the ground speed; sideways, the sideways ground speed.
// The curve rises from (0, 0) to (extremumSlip, extremumValue), falls to (asymptoteSlip,
// asymptoteValue) and stays there. The friction coefficient is value * stiffness: the tyre
// transmits up to that times its load. A tyre that grips (slip below extremumSlip) holds with the
// full extremum value.
struct WheelFrictionCurve {
  float extremumSlip = 1.0f;
  float extremumValue = 1.0f;
  float asymptoteSlip = 2.0f;
  float asymptoteValue = 0.5f;
  float stiffness = 1.0f;

  // The curve at |slip|, times stiffness.
  float evaluate(float slip) const;
  // The coefficient a tyre can hold at this slip: the extremum while it grips, the curve beyond.
  float limit(float slip) const;
  friend bool operator==(const WheelFrictionCurve&, const WheelFrictionCurve&) = default;
};

// The suspension spring. The spring carries the wheel's share of the body's weight at
// targetPosition (0 fully extended, 1 fully compressed) and adds spring N/m per metre of
// compression beyond it (less, down to zero force, above it); damper N s/m opposes the
// compression speed.
struct JointSpring {
  float spring = 35000.0f;
  float damper = 4500.0f;
  float targetPosition = 0.5f;
  friend bool operator==(const JointSpring&, const JointSpring&) = default;
};

}  // namespace nm
