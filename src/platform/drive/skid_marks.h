#pragma once
// Skid marks: while a wheel of the car controller on this object slides faster than the
// threshold, dark strips from the template are laid along its track on the ground. The strips
// are scene roots (they stay on the road when the car drives on); once `maxMarks` are out, the
// oldest one is moved to the newest place, so a long drift costs no new objects.
//
// The template is one strip 1 m long along its +z, lying flat at its origin; each mark is
// stretched along z to the distance it covers.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/data/asset.h"

namespace nm {

class CarController;

class SkidMarks : public Component {
 public:
  Asset<Prefab> markPrefab;
  float slipThreshold = 3.5f;  // m/s of wheel slip (sideways or along)
  float markSpacing = 0.6f;    // metres of track per strip
  int maxMarks = 160;
  float lift = 0.015f;         // metres above the ground, so the strip does not flicker in it

  int liveMarks() const { return static_cast<int>(marks_.size()); }

  void start() override;
  void fixedUpdate() override;

 private:
  void lay(Vec3 from, Vec3 to, Vec3 normal);
  CarController* car_ = nullptr;
  std::vector<Ref<GameObject>> marks_;
  size_t next_ = 0;
  Vec3 last_[4]{};
  bool sliding_[4]{};
  bool warned_ = false;
};

}  // namespace nm
