/*
 * Checks the run options for ranges and conflicts, answering the first problem found, or an empty
 * string when they pass.
 */
#include "platform/app/options.h"

#include <cmath>

namespace nm {

std::string validate(const RunOptions& o) {
  if (o.scene && o.sceneIndex) return "--scene and --scene-index cannot both be given";
  if (o.sceneIndex && *o.sceneIndex < 0) return "--scene-index must be 0 or more";
  // Asks whether a count was given, not whether it is zero: --frames 0 passes.
  if (o.headless && !o.frames) return "--headless needs --frames N";
  if (o.frames && *o.frames < 0) return "--frames must be 0 or more";
  // The negated test also refuses NaN, for which o.dt <= 0 would be false.
  if (!(o.dt > 0) || !std::isfinite(o.dt) || o.dt > 1.0) return "--dt must be a number of seconds above 0 and at most 1";
  if (o.width < 16 || o.height < 16 || o.width > 16384 || o.height > 16384)
    return "--width and --height must be between 16 and 16384 pixels";
  if (!o.audioOut.empty() && !o.headless) return "--audio-out works only with --headless";
  return {};
}

}  // namespace nm
