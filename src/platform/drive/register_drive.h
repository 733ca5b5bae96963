#pragma once
namespace nm {
// Registers CarController, ChaseCamera, MobileControls and Autopilot with their content fields.
void registerDriveTypes();
}  // namespace nm
