/*
 * Clicks an object by pressing at the centre of its laid-out rectangle, and finds the object whose
 * button is bound to a given handler, which can then be clicked.
 */
#include "platform/ui/script.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_system.h"

namespace nm::ui {

bool scriptClick(GameObject& target) {
  UiSystem* ui = UiSystem::current();
  if (!ui) {
    logInfo("click \"" + target.path() + "\": there is no UI system");
    return false;
  }
  const std::optional<Rect> r = ui->screenRectOf(target);
  if (!r) {
    logInfo("click \"" + target.path() + "\": not on an active canvas");
    return false;
  }
  ui->pressAndRelease({r->x + r->width * 0.5f, r->y + r->height * 0.5f});
  return true;
}

GameObject* findButtonByHandler(std::string_view handler, std::optional<int> arg) {
  if (!Engine::hasCurrent()) return nullptr;
  GameObject* found = nullptr;
  engine().visitActive([&](GameObject& o) {
    // The visit goes on after a match, so this test keeps the first one.
    if (found) return;
    for (size_t i = 0; i < o.componentCount(); ++i) {
      auto* b = dynamic_cast<Button*>(o.component(i));
      if (!b || !b->clickable()) continue;
      for (const ButtonBinding& bind : b->onClick)
        if (bind.handler == handler && (!arg || bind.arg == arg)) {
          found = &o;
          return;
        }
    }
  });
  return found;
}

}  // namespace nm::ui
