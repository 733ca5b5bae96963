#pragma once
// Registers the game's audio components (musicScript, field musicClips). Call once at start-up,
// after nm::registerAudioTypes().
namespace nm {
void registerGameAudioTypes();
}  // namespace nm
