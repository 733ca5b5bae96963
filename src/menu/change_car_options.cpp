// The menu controller's options (quality level, steering mode) and track selection.
#include <algorithm>

#include "ads/kestro_ads_script.h"
#include "menu/change_car_script.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/drive/car_controller.h"
#include "platform/store/save_store.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace nm {

namespace {
constexpr Color kSelected{0, 0, 0, 1};
constexpr Color kUnselected{0.5f, 0.5f, 0.5f, 1};
}  // namespace

// The search includes inactive objects, and the walk up the parents stops before the button
// itself. A label therefore counts as active even while the button or its panel is hidden, which
// lets start() colour options that are not on screen yet.
ui::Text* buttonLabel(const ui::Button& button) {
  std::vector<ui::Text*> texts;
  button.gameObject().getComponentsInChildren(texts, true);
  for (ui::Text* t : texts) {
    bool active = true;
    for (GameObject* o = &t->gameObject(); o && o != &button.gameObject(); o = o->parent())
      active = active && o->activeSelf();
    if (active) return t;
  }
  return nullptr;
}

void highlightButton(const std::vector<Ref<ui::Button>>& group, int selected) {
  // All labels turn grey first, so the previous choice loses its black without being remembered.
  for (const auto& b : group)
    if (ui::Button* button = b.get())
      if (ui::Text* label = buttonLabel(*button)) label->color = kUnselected;
  if (selected < 0 || selected >= static_cast<int>(group.size())) return;
  if (ui::Button* button = group[static_cast<size_t>(selected)].get())
    if (ui::Text* label = buttonLabel(*button)) label->color = kSelected;
}

// Button 0 keeps what the scene gives it; every later button opens only on its own key.
void changeCarScript::setUpTrackButtons() {
  Store& store = saveStore();
  for (size_t n = 1; n < tracks.size(); ++n) {
    ui::Button* button = tracks[n].get();
    if (!button) continue;
    const std::string key = "track" + std::to_string(n);
    // Both tests are needed to open a button: the key must exist and hold exactly 1. With "track3"
    // = 1, button 3 opens, and it loads scene "4".
    const bool open = store.hasKey(key) && store.getInt(key) == 1;
    if (auto* image = button->gameObject().getComponent<ui::Image>())
      image->sprite = open ? trackOpenTexture : trackCloseTexture;
    button->interactable = open;
  }
}

void changeCarScript::SetOptions() {
  int level = saveStore().getInt("qualitylevel");
  // A stored level without a button (never written by the game) counts as the nearest one.
  const int last = std::max(0, static_cast<int>(qualityButtons.size()) - 1);
  if (level < 0 || level > last) {
    const int clamped = std::clamp(level, 0, last);
    logInfo("changeCarScript: the stored qualitylevel " + std::to_string(level) + " has no button; using level " +
            std::to_string(clamped));
    level = clamped;
  }
  engine().setQualityLevel(level);
  highlightButton(qualityButtons, level);
  applyControllerType(saveStore().getInt("controllertype"));
}

void changeCarScript::applyControllerType(int mode) {
  // Any other mode leaves the steering, the highlight and the stored key as they were.
  if (mode < 0 || mode > 2) return;
  CarController::mobileInputMode = mode;
  highlightButton(controllerTypes, mode);
  saveStore().setInt("controllertype", mode);
}

void changeCarScript::OnOptionsQualitylevelClick(int level) {
  engine().setQualityLevel(level);
  saveStore().setInt("qualitylevel", level);
  highlightButton(qualityButtons, level);
}

void changeCarScript::OnOptionsControllerTypeClick(int type) { applyControllerType(type); }

void changeCarScript::OnSelectTrackButtonClick(int index) {
  // Stored before the scene is loaded; it keeps the 0-based index, while the scene's name counts
  // from 1.
  saveStore().setInt("locationIndex", index);
  if (KestroAdsScript* ads = kestroAds.get()) ads->ShowRewardedVideo(0);
  // Widened before adding 1, so the largest int cannot overflow. Index 0 loads "1".
  engine().loadScene(std::to_string(static_cast<int64_t>(index) + 1));
}

}  // namespace nm
