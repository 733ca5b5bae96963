#pragma once
// How the dump and scripted input name objects. Objects made from one template share a name, so
// a path may name several objects; every object also has an id that is unique among the objects
// alive in the run and never given to another object during it.
//
//   "Road/Car"        the one object at that path
//   "Road/Car#12"     the object with id 12, which must be at that path
//   "#12"             the object with id 12, wherever it is
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"

namespace nm {

// The object's id: its handle's slot, with the slot's generation above bit 32 (0 for the first
// object in a slot), so ids stay small in a run that reuses few slots.
uint64_t objectId(const GameObject& o);

// Every live object whose path is `path`, active or not, roots in order, depth first.
std::vector<GameObject*> objectsAtPath(const Engine& e, std::string_view path);

// The object that `ref` names ("path", "path#id" or "#id"), or nullptr with `error` saying why:
// no such object, an id at another path, or a plain path naming several objects (with their ids).
GameObject* resolveObject(const Engine& e, std::string_view ref, std::string& error);

// How the dump refers to an object: its path, or "path#id" when the path names several objects.
std::string objectReference(const GameObject& o);

}  // namespace nm
