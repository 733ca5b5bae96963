#include "showroom/register_showroom.h"

#include "platform/data/reflect.h"

namespace nm {

void registerShowroomTypes() {}

}  // namespace nm
