#pragma once
// The camera switcher: the C key enables the next camera of `cameras` (after the last comes the
// first) and disables the camera of every other entry. Until the first switch the cameras stay as
// the scene enabled them.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/object.h"

namespace nm {

class cameraControl : public Component {
 public:
  int camNumber = 0;                     // index of the camera that is (or will be made) active
  std::vector<Ref<GameObject>> cameras;  // objects that carry a camera

  void update() override;
  void ChangeCamera();
};

}  // namespace nm
