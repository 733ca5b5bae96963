#pragma once
// The state of the running world as JSON, for the headless runner's --dump: every object (active
// or not), depth-first from the roots, with its components' public fields.
#include "platform/core/engine.h"
#include "platform/data/reflect.h"

namespace nm {

Json dumpObject(const GameObject& o);
// {"frame", "time", "timeScale", "scene", "objects": [...], "log": [...]}; the caller adds "store".
Json dumpWorld(const Engine& e);

}  // namespace nm
