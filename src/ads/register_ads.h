#pragma once
namespace nm {

// Registers KestroAdsScript and its public fields with the content loader (idempotent).
void registerAdsTypes();

}  // namespace nm
