#pragma once
// Background music: plays a randomly chosen clip of `musicClips` on the audio source of its own
// object when the scene starts, and another whenever that source is not playing (a clip ended, or
// something stopped it). Every clip of the list can be chosen, the same one twice in a row too.
// The source is looked up on each use, never kept.
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/data/asset.h"

namespace nm {

class musicScript : public Component {
 public:
  std::vector<Asset<AudioClip>> musicClips;  // at least one, set in the scene

  void start() override;
  void update() override;

 private:
  void playRandomClip();
  bool warned_ = false;  // a scene without clips or without a source is logged once
};

}  // namespace nm
