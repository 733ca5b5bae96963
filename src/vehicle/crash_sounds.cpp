#include "vehicle/crash_sounds.h"

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/ui/gui.h"

namespace nm {

bool crashSounds::ignores(std::string_view tag) {
  return tag == "checkpoint" || tag == "track" || tag == "closeTrigger" || tag == "MainCamera";
}

int crashSounds::pickClip(int count, Random& random) {
  // Every clip of the list, the last one included.
  return count > 0 ? random.range(0, count) : -1;
}

void crashSounds::onTriggerEnter(Collider& other) {
  if (ignores(other.tag())) return;
  const int i = pickClip(static_cast<int>(sounds.size()), engine().random());
  if (i < 0) return;  // a template without clips stays silent
  Audio::playClipAtPoint(sounds[static_cast<size_t>(i)], gameObject().position());
}

void crashSounds::onGUI() {
  if (!name.empty()) gui::label({235, 155, 200, 200}, name);
}

}  // namespace nm
