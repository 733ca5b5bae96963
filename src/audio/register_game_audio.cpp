/*
 * Makes musicScript and its clip list available to content under their registered names.
 */
#include "audio/register_game_audio.h"

#include "audio/music_script.h"
#include "platform/data/reflect.h"

namespace nm {

void registerGameAudioTypes() {
  registerComponent<musicScript>("musicScript").field("musicClips", &musicScript::musicClips);
}

}  // namespace nm
