#pragma once
namespace nm {
// Registers the camera components with their content fields and handlers.
void registerCameraTypes();
}  // namespace nm
