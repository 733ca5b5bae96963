#pragma once
// Lights. The first enabled directional light is the sun: it lights every lit material and,
// with shadows on, casts the one shadow map. Other lights are kept for content but do not light.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace nm {

enum class LightType { Directional = 0, Point = 1 };

class Light : public Component {
 public:
  LightType type = LightType::Directional;
  Color color{1, 0.96f, 0.88f, 1};
  float intensity = 1;
  bool shadows = true;
  float shadowStrength = 0.8f;  // 0 no darkening, 1 full
  float shadowBias = 0.002f;

  // The light shines along its object's +z axis.
  Vec3 direction() const;
  static Light* sun();

  void onEnable() override;
  void onDisable() override;
  ~Light() override;
};

// Sky, ambient light and fog of a scene: the first enabled one is used; without one, defaults.
class RenderSettings : public Component {
 public:
  Color ambientSkyColor{0.55f, 0.65f, 0.80f, 1};
  Color ambientGroundColor{0.30f, 0.28f, 0.25f, 1};
  float ambientIntensity = 0.7f;
  bool fog = true;
  Color fogColor{0.70f, 0.78f, 0.86f, 1};
  float fogStart = 60;    // metres
  float fogEnd = 450;
  Color skyTopColor{0.22f, 0.42f, 0.75f, 1};
  Color skyHorizonColor{0.72f, 0.82f, 0.92f, 1};
  Color skyGroundColor{0.36f, 0.36f, 0.34f, 1};
  float sunSize = 0.04f;  // angular radius of the sun disc in radians; 0 hides it

  static RenderSettings* active();
  void onEnable() override;
  void onDisable() override;
  ~RenderSettings() override;
};

}  // namespace nm
