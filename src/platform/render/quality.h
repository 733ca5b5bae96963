#pragma once
// What each quality level changes in the picture. Levels are the content's quality names in
// order (engine.qualityLevel()); a level past the table uses its last row.
#include <vector>

namespace nm {

struct RenderQuality {
  bool shadows = true;
  int shadowMapSize = 2048;     // texels per side
  float shadowDistance = 120;   // metres from the main camera that the shadow map covers
  bool softShadows = true;      // a wider shadow filter (nine reads a pixel instead of four)
  bool postEffects = true;      // image effects run
  float resolutionScale = 1;    // of the 3D picture drawn to the screen (UI stays sharp)
  float drawDistance = 1000;    // metres; farther renderers are not drawn
};

// Fast, Good, Beautiful.
std::vector<RenderQuality> defaultQualityTable();

}  // namespace nm
