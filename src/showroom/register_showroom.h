#pragma once
namespace nm {
// Registers the showroom components with their content fields and handlers.
void registerShowroomTypes();
}  // namespace nm
