#pragma once
// The boot loader of the boot scene (build index 0): writes "menuIndex" = 0, then loads the menu
// scene (build index 1) in the background and shows its progress on a fill-mode image. The
// engine holds a load's progress at 0.9 while the loaded scene waits to become active, so 0.9
// already shows a full bar; the menu scene replaces the boot scene as soon as it is built.
#include <memory>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"

namespace nm {

class AsyncLoad;
namespace ui {
class Image;
}

class FirstScene : public Component {
 public:
  float percent = 0;              // fraction the bar shows; may pass 1 (the image clamps)
  Ref<ui::Image> progressImage;   // drawn in fill mode

  void start() override;
  void update() override;

  // One look at the load: answers false once it has finished; otherwise sets `percent` from the
  // progress p (p below 0.9 as it is, else p / 0.9) and answers whether the scene may activate.
  bool followLoad(float progress, bool done, bool& allowActivation);

  const AsyncLoad* load() const { return async.get(); }

 private:
  Routine LoadNextScene();
  std::shared_ptr<AsyncLoad> async;
};

}  // namespace nm
