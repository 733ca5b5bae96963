/*
 * A coroutine polls the scene load once a frame and leaves the fraction in `percent`, which
 * update() copies to the image. The two meet only in that field, so without an image the load
 * still runs to its end.
 */
#include "menu/first_scene.h"

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/store/save_store.h"
#include "platform/ui/image.h"

namespace nm {

namespace {
constexpr float kActivationMark = 0.9f;  // where the engine parks a load that waits to activate
constexpr int kMenuSceneIndex = 1;
}  // namespace

void FirstScene::start() {
  saveStore().setInt("menuIndex", 0);
  startRoutine(LoadNextScene());
}

void FirstScene::update() {
  if (ui::Image* bar = progressImage.get()) bar->setFillAmount(percent);
}

bool FirstScene::followLoad(float progress, bool done, bool& allowActivation) {
  if (done) return false;
  if (progress < kActivationMark) {
    percent = progress;
  } else {
    // At 0.9 this gives 1 and at 1.0 about 1.11; just below the mark the bar still shows 0.89.
    percent = progress / kActivationMark;
    allowActivation = true;
  }
  return true;
}

Routine FirstScene::LoadNextScene() {
  co_await WaitForSeconds{0.1f};
  async = engine().loadSceneAsync(kMenuSceneIndex);
  async->setAllowSceneActivation(true);
  for (;;) {
    bool allow = async->allowSceneActivation();
    if (!followLoad(async->progress(), async->isDone(), allow)) co_return;
    async->setAllowSceneActivation(allow);
    co_await NextFrame{};
  }
}

}  // namespace nm
