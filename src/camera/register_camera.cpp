#include "camera/register_camera.h"

#include "platform/data/reflect.h"

namespace nm {

void registerCameraTypes() {}

}  // namespace nm
