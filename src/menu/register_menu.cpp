#include "menu/register_menu.h"

#include "platform/data/reflect.h"

namespace nm {

void registerMenuTypes() {}

}  // namespace nm
