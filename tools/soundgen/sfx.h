#pragma once
// The game's sound effects, mono at 44.1 kHz. Loops (engine, skid, siren) are seamless: their
// last sample runs on into their first.
#include <vector>

namespace soundgen {

// Crash `variant` 0..3: a heavy metal crunch, breaking glass, a grinding scrape, a light bump.
std::vector<float> crash(int variant);
// A four-cylinder engine at 5000 rpm (firing at 166.7 Hz): pitch = rpm / 5000.
std::vector<float> engineLoop();
std::vector<float> tyreSkid();
std::vector<float> siren();
std::vector<float> uiClick();
std::vector<float> rewardChime();

}  // namespace soundgen
