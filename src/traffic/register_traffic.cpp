#include "traffic/register_traffic.h"

#include "platform/data/reflect.h"

namespace nm {

void registerTrafficTypes() {}

}  // namespace nm
