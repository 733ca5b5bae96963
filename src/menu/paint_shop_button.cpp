/*
 * Saves the browsed car's index before asking for the scene; without a changeCarScript on the same
 * object the stored index stays untouched.
 */
#include "menu/paint_shop_button.h"

#include "menu/change_car_script.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/store/save_store.h"

namespace nm {

void paintShopButton::OnPaintClick() {
  if (const changeCarScript* menu = gameObject().getComponent<changeCarScript>())
    saveStore().setInt("carIndex", menu->carIndex);
  engine().loadScene(sceneName);
}

}  // namespace nm
