#pragma once
// Skid marks: while a wheel of the car controller on this object slides faster than the
// threshold, dark strips from the template are laid along its track on the ground. The strips
// are scene roots (they stay on the road when the car drives on); once `maxMarks` are out, the
// oldest one is moved to the newest place, so a long drift costs no new objects. A strip fades
// out over `fadeSeconds` of game time in a few steps of its material's alpha (strips of one step
// share a material, so they still draw together), then hides until it is laid again.
//
// The template is one strip 1 m long along its +z, lying flat at its origin; each mark is
// stretched along z to the distance it covers.
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/data/asset.h"

namespace nm {

class CarController;
class Material;

class SkidMarks : public Component {
 public:
  Asset<Prefab> markPrefab;
  float slipThreshold = 3.5f;  // m/s of wheel slip (sideways or along)
  float markSpacing = 0.6f;    // metres of track per strip
  int maxMarks = 160;
  float lift = 0.015f;         // metres above the ground, so the strip does not flicker in it
  float fadeSeconds = 12;      // a strip is gone this long after it was laid (0: never fades)

  int liveMarks() const { return static_cast<int>(marks_.size()); }
  // Strips showing now (laid, not yet faded out).
  int visibleMarks() const;

  void start() override;
  void fixedUpdate() override;
  void update() override;

 private:
  static constexpr int kFadeSteps = 6;
  void lay(Vec3 from, Vec3 to, Vec3 normal);
  void makeFades(GameObject& mark);
  void setFade(size_t index, int step);
  CarController* car_ = nullptr;
  std::vector<Ref<GameObject>> marks_;
  std::vector<float> laidAt_;  // game time each strip was laid
  std::vector<int> fadeStep_;  // which fade material each strip wears (-1: hidden)
  std::vector<std::shared_ptr<Material>> fades_;  // the template's material at falling alpha
  size_t next_ = 0;
  Vec3 last_[4]{};
  bool sliding_[4]{};
  bool warned_ = false;
};

}  // namespace nm
