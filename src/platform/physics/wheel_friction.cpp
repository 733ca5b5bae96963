/*
 * Converts slip speed of either sign into a friction coefficient, using a curve that rises, falls
 * and then stays flat.
 */
#include "platform/physics/wheel_friction.h"

#include <algorithm>
#include <cmath>

namespace nm {

float WheelFrictionCurve::evaluate(float slip) const {
  const float s = std::abs(slip);
  const float es = std::max(extremumSlip, 1e-4f);
  float v;
  if (s <= es) {
    // Rises steeply from zero and levels off at the extremum.
    const float u = s / es;
    // Half the extremum slip already gives 0.75 of the peak.
    v = extremumValue * u * (2.0f - u);
  } else if (s < asymptoteSlip) {
    const float u = (s - es) / std::max(asymptoteSlip - es, 1e-4f);
    const float smooth = u * u * (3.0f - 2.0f * u);
    // The smoothstep blend has zero slope at both ends, avoiding kinks.
    v = extremumValue + (asymptoteValue - extremumValue) * smooth;
  } else {
    v = asymptoteValue;
  }
  return std::max(0.0f, v * stiffness);
}

float WheelFrictionCurve::limit(float slip) const {
  // Raising small slips to the extremum lets a gripping tyre hold at full peak.
  return evaluate(std::max(std::abs(slip), extremumSlip));
}

}  // namespace nm
