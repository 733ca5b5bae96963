/*
 * Gives objects textual names and finds them again, either by path through the tree or by a number
 * built from their slot. Several objects can share a path, so resolveObject refuses an ambiguous
 * one and objectReference adds "#id" where needed. The search by path and the search by id both
 * skip destroyed objects together with their children.
 */
#include "platform/data/naming.h"

#include <charconv>

namespace nm {

uint64_t objectId(const GameObject& o) {
  const SlotId s = o.id();
  // The generation fills the high half, so a reused slot gets a new id. Index 5 gives 5 in
  // generation 1 and 4294967301 in generation 2.
  return (static_cast<uint64_t>(s.generation - 1) << 32) | s.index;
}

namespace {

// Adds every object that matches, since siblings may share a name; an empty `rest` means the path
// ends at `o`.
void collect(GameObject& o, std::string_view rest, std::vector<GameObject*>& out) {
  if (o.destroyed()) return;
  if (rest.empty()) {
    out.push_back(&o);
    return;
  }
  const size_t slash = rest.find('/');
  const std::string_view head = rest.substr(0, slash);
  const std::string_view tail = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
  if (slash != std::string_view::npos && tail.empty()) return;  // "A/" names nothing
  for (size_t i = 0; i < o.childCount(); ++i)
    if (GameObject* c = o.child(i); c->name() == head) collect(*c, tail, out);
}

GameObject* byId(GameObject& o, uint64_t id) {
  if (o.destroyed()) return nullptr;
  if (objectId(o) == id) return &o;
  for (size_t i = 0; i < o.childCount(); ++i)
    if (GameObject* f = byId(*o.child(i), id)) return f;
  return nullptr;
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

}  // namespace

std::vector<GameObject*> objectsAtPath(const Engine& e, std::string_view path) {
  std::vector<GameObject*> out;
  const size_t slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  const std::string_view tail = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  if (path.empty() || (slash != std::string_view::npos && tail.empty())) return out;
  for (size_t i = 0; i < e.rootCount(); ++i)
    if (GameObject* r = e.rootObject(i); r->name() == head) collect(*r, tail, out);
  return out;
}

GameObject* resolveObject(const Engine& e, std::string_view ref, std::string& error) {
  // The last "#" separates the id, so an earlier one stays part of the path.
  const size_t hash = ref.rfind('#');
  if (hash != std::string_view::npos) {
    const std::string_view path = ref.substr(0, hash), digits = ref.substr(hash + 1);
    uint64_t id = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    // The whole rest must be digits that fit 64 bits: "12x" stops early and is refused.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
      error = quoted(ref) + ": an id after \"#\" is a whole number";
      return nullptr;
    }
    GameObject* found = nullptr;
    for (size_t i = 0; i < e.rootCount() && !found; ++i) found = byId(*e.rootObject(i), id);
    if (!found) {
      error = "no object with id " + std::string(digits);
      return nullptr;
    }
    // The path before "#" is optional but has to agree with the object found; "#5" alone skips
    // this check.
    if (!path.empty() && found->path() != path) {
      error = "the object with id " + std::string(digits) + " is " + quoted(found->path()) + ", not " + quoted(path);
      return nullptr;
    }
    return found;
  }
  const std::vector<GameObject*> all = objectsAtPath(e, ref);
  if (all.empty()) {
    error = "no object " + quoted(ref);
    return nullptr;
  }
  if (all.size() > 1) {
    error = quoted(ref) + " names " + std::to_string(all.size()) + " objects (ids";
    for (size_t i = 0; i < all.size(); ++i) error += (i ? ", " : " ") + std::to_string(objectId(*all[i]));
    error += "): name one as \"" + std::string(ref) + "#id\"";
    return nullptr;
  }
  return all.front();
}

std::string objectReference(const GameObject& o) {
  std::string path = o.path();
  // The short path is kept when it is unique. Without a current engine uniqueness cannot be
  // tested, so no id is added.
  if (Engine::hasCurrent() && objectsAtPath(engine(), path).size() > 1) path += "#" + std::to_string(objectId(o));
  return path;
}

}  // namespace nm
