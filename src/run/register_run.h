#pragma once
namespace nm {
// Registers the run's component types with their content fields and button handlers:
// mainSceneScript, partScript and the marker components checkPointScript, targetsScript,
// wayScript and waterScript. Idempotent. Needs the template loader (registerPrefabLoader).
void registerRunTypes();
}  // namespace nm
