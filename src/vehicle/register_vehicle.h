#pragma once
namespace nm {
// Registers the player car's rule components with their content fields.
void registerVehicleTypes();
}  // namespace nm
