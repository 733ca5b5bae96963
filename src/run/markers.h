#pragma once
// Components that only carry data for a track scene's designers; no code looks them up and they
// do nothing of their own.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/object.h"

namespace nm {

class checkPointScript : public Component {
 public:
  std::vector<Ref<GameObject>> checkPoints;
};

class targetsScript : public Component {
 public:
  std::vector<Ref<GameObject>> targets;
};

class wayScript : public Component {};

class waterScript : public Component {};

}  // namespace nm
