#pragma once
namespace nm {
// Registers the traffic components with their content fields and handlers.
void registerTrafficTypes();
}  // namespace nm
