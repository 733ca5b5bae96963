/*
 * Draws a bonus button until its store key exists, then pays once. Each GUI pass sets the scale,
 * checks the key and draws; a press hands over to takeBonus.
 */
#include "menu/button_bonus_script.h"

#include <cstdint>
#include <limits>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/store/save_store.h"

namespace nm {

void buttonBonusScript::AutoResize(float screenWidth, float screenHeight) {
  const Vec2 screen = gui::screenSize();
  gui::setScale(Vec2(screen.x / screenWidth, screen.y / screenHeight));
}

void buttonBonusScript::onGUI() {
  AutoResize(480, 320);
  if (gameName.empty()) return;  // no key to remember the bonus by: it would pay every time
  if (saveStore().hasKey(gameName)) return;
  if (!gui::button(buttonPositionDimension, "", &gameButton)) return;
  takeBonus();
}

void buttonBonusScript::takeBonus() {
  Store& store = saveStore();
  // Marked before the link is tried, so a link that fails to open still pays, and only once.
  store.setInt(gameName, 1);
  if (!engine().openExternalLink(gameURL))
    logInfo("buttonBonusScript on \"" + gameObject().path() + "\": the link \"" + gameURL + "\" was not opened");
  // Summed in 64 bits and capped: 2147483600 + 500 is stored as 2147483647.
  const int64_t money = store.hasKey("playerMoney") ? static_cast<int64_t>(store.getInt("playerMoney")) + kBonus : kBonus;
  store.setInt("playerMoney", static_cast<int32_t>(std::min<int64_t>(money, std::numeric_limits<int32_t>::max())));
}

}  // namespace nm
