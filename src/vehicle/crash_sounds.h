#pragma once
// A crash sound at the object whenever a trigger contact begins with anything but the game's own
// trigger volumes (waypoints, road stretches, traffic near-miss volumes, the camera's volume), and
// a text label drawn in the GUI pass.
//
// The contacts come from trigger colliders on this object (a thin sensor shell around the car's
// body, carried by a kinematic body of its own so that the car's other rules never see them).
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/data/asset.h"

namespace nm {

class Random;

class crashSounds : public Component {
 public:
  std::vector<Asset<AudioClip>> sounds;  // the clips to choose from
  std::string name;                      // label text; empty draws nothing

  void onTriggerEnter(Collider& other) override;
  void onGUI() override;

  // The tags of the volumes that never make a crash sound.
  static bool ignores(std::string_view tag);
  // The clip a crash plays: uniform over all `count` clips; -1 when there are none.
  static int pickClip(int count, Random& random);
};

}  // namespace nm
