#pragma once
namespace nm {
// Registers the menu components with their content fields and handlers.
void registerMenuTypes();
}  // namespace nm
