#pragma once
// Skid marks: while a wheel of the car controller on this object slides faster than the
// threshold, dark strips from the template are laid along its track on the ground. The strips
// are scene roots (they stay on the road when the car drives on). A strip fades out over
// `fadeSeconds` of game time in a few steps of its material's alpha (strips of one step share a
// material, so they still draw together), then hides.
//
// The strips are kept in a pool of at most `maxMarks`: a strip that has faded out, or whose own
// lifetime ran out (SkidMarkSlot::giveBack), is switched off and waits there; laying takes a
// waiting strip first, makes a new one while the pool has room, and otherwise moves the oldest
// showing strip to the newest place. While the car drives, the pool fills itself with waiting
// strips, one per physics step, so that the first long slide of a run builds nothing either.
//
// The template is one strip 1 m long along its +z, lying flat at its origin; each mark is
// stretched along z to the distance it covers.
#include <cstdint>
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
class MeshRenderer;
class SkidMarks;

// Put on every strip a SkidMarks lays: which pool, and which place in it, the strip belongs to.
class SkidMarkSlot : public Component {
 public:
  // Hides the strip and hands it back to its pool to be laid again. Answers false, and does
  // nothing, once the pool is gone (its car was removed): the strip is then nobody's.
  bool giveBack();

 private:
  friend class SkidMarks;
  Ref<SkidMarks> pool_;
  uint32_t index_ = 0;
};

class SkidMarks : public Component {
 public:
  Asset<Prefab> markPrefab;
  float slipThreshold = 3.5f;  // m/s of wheel slip (sideways or along)
  float markSpacing = 0.6f;    // metres of track per strip
  int maxMarks = 160;
  float lift = 0.015f;         // metres above the ground, so the strip does not flicker in it
  float fadeSeconds = 12;      // a strip is gone this long after it was laid (0: never fades)

  // Strips this car has laid so far that are still in its pool (showing, or waiting after they
  // faded); strips made ahead and never laid do not count.
  int liveMarks() const { return laidStrips_; }
  // Strips showing now (laid, not yet faded out or handed back).
  int visibleMarks() const;

  void start() override;
  void fixedUpdate() override;
  void update() override;
  void onDestroy() override;

 private:
  friend class SkidMarkSlot;
  static constexpr int kFadeSteps = 6;
  static constexpr int kParked = -1;   // fade step of a strip waiting in the pool
  static constexpr int kUndressed = -2;  // a strip made this step, not yet given a fade material
  static constexpr float kFillAboveKPH = 5;  // the pool fills itself while the car drives
  void lay(Vec3 from, Vec3 to, Vec3 normal);
  // The place for the next strip, with its strip made if it has none; answers false when no
  // strip can be made.
  bool takeSlot(size_t& slot, Vec3 at, Quat rot);
  // A fresh strip in place `slot` (at the end of the pool: a new place); answers false when the
  // template cannot be built.
  bool makeStrip(size_t slot, Vec3 at, Quat rot);
  void makeFades(GameObject& mark);
  void setFade(size_t index, int step);
  void park(size_t index);
  CarController* car_ = nullptr;
  std::vector<Ref<GameObject>> marks_;
  std::vector<MeshRenderer*> looks_;  // each strip's renderer (nullptr when it has none)
  std::vector<float> laidAt_;  // game time each strip was laid
  std::vector<int> fadeStep_;  // which fade material each strip wears (kParked: waiting)
  std::vector<uint32_t> waiting_;  // parked strips, the next one to lay at the back
  std::vector<bool> laid_;  // whether each strip has been laid at least once
  std::vector<uint32_t> showing_;    // the strips laid and not parked, in no order
  std::vector<uint32_t> showingAt_;  // each strip's place in showing_ (kNowhere: parked)
  static constexpr uint32_t kNowhere = ~0u;
  int laidStrips_ = 0;
  std::vector<std::shared_ptr<Material>> fades_;  // the template's material at falling alpha
  Vec3 last_[4]{};
  bool sliding_[4]{};
  bool warned_ = false;
};

}  // namespace nm
