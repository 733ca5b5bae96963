/*
 * Turns a JSON array of input events into a list sorted by frame, then plays that list back as the
 * frames come. loadScript has parseEvent check and fill one ScriptEvent per array entry, so
 * mistakes in form surface before the run. applyScriptFrame then walks the list with a cursor the
 * caller keeps between frames and hands events to the ScriptTarget callbacks. "set" events take
 * another path: applySet finds an object through findTarget and writes to it directly. Problems
 * travel as text, and an empty string means success.
 */
#include "platform/app/script.h"

#include "platform/core/engine.h"
#include "platform/data/content.h"
#include "platform/data/naming.h"
#include "platform/input/keys.h"

namespace nm {

namespace {

// Writes n consecutive floats from `out`; callers pass the address of a vector's x, so its
// components must lie next to each other. A failure part way leaves the earlier ones written.
bool readVec(const Json& j, float* out, size_t n) {
  if (!j.is_array() || j.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (!readFloat(out[i], j[i]).empty()) return false;
  return true;
}

// A whole number within [lo, hi]; a wider number is an error, never narrowed.
bool readInt(const Json& j, int64_t lo, int64_t hi, int& out) {
  // A number written as 3.0 is a float to the JSON library and is refused here, as is a string.
  if (!j.is_number_integer()) return false;
  // The library keeps large positive numbers unsigned, and reading one as int64_t would wrap:
  // 18446744073709551615 would become -1 and pass as an "arg". The cast of `hi` relies on it not
  // being negative.
  if (j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(hi)) return false;
  const int64_t v = j.get<int64_t>();
  if (v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

// The keys each kind of event may have, besides "frame" and "comment".
std::string unknownKey(const Json& j, std::initializer_list<const char*> allowed) {
  // Refusing unlisted keys makes a misspelt one an error instead of a setting that quietly has no
  // effect.
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() == "frame" || it.key() == "comment") continue;
    bool ok = false;
    for (const char* k : allowed) ok = ok || it.key() == k;
    if (!ok) return "unknown key \"" + it.key() + "\" in this event";
  }
  return {};
}

// The first kind of key found decides the event, so the order of the branches matters. "mouse" is
// tested before "button" because a mouse event may carry a "button" number; the other way round it
// would be read as a handler name. An event with both "key" and "axis" takes the key branch, where
// unknownKey refuses "axis".
std::string parseEvent(const Json& j, ScriptEvent& e) {
  if (!j.is_object()) return "an event is an object";
  auto f = j.find("frame");
  if (f == j.end() || !readInt(*f, 0, INT32_MAX, e.frame)) return "\"frame\" must be a frame number, 0 or more";
  // Gives null both for a missing key and for one that is not a string, so one test covers both.
  auto str = [&](const char* k) -> const Json* {
    auto it = j.find(k);
    return it != j.end() && it->is_string() ? &*it : nullptr;
  };
  // A missing "down" is an error, not false; `what` serves the message alone.
  auto down = [&](const char* what) -> std::string {
    auto d = j.find("down");
    if (d == j.end() || !d->is_boolean()) return std::string("a ") + what + " event needs \"down\": true or false";
    e.down = d->get<bool>();
    return {};
  };
  std::string why;
  if (j.contains("key")) {
    if (!(why = unknownKey(j, {"key", "down"})).empty()) return why;
    const Json* k = str("key");
    if (!k || k->get<std::string>().empty()) return "\"key\" must name a key";
    // Checked at load, so a bad key name stops the script before it starts and not at the frame
    // that uses it.
    if (keyIndex(k->get<std::string>()) < 0) return "unknown key name \"" + k->get<std::string>() + "\"";
    if (!(why = down("key")).empty()) return why;
    e.kind = ScriptEvent::Kind::Key;
    e.name = k->get<std::string>();
  } else if (j.contains("axis")) {
    if (!(why = unknownKey(j, {"axis", "value"})).empty()) return why;
    const Json* a = str("axis");
    auto v = j.find("value");
    if (!a) return "\"axis\" must name an axis";
    if (v == j.end() || !readFloat(e.value, *v).empty()) return "an axis event needs a number \"value\"";
    e.kind = ScriptEvent::Kind::Axis;
    e.name = a->get<std::string>();
  } else if (j.contains("mouse")) {
    if (!(why = unknownKey(j, {"mouse", "button", "down"})).empty()) return why;
    if (!readVec(j["mouse"], &e.mouse.x, 2)) return "\"mouse\" must be [x, y] in pixels";
    e.kind = ScriptEvent::Kind::Mouse;
    // Without a "button", mouseButton keeps its default of -1 and the event just moves the
    // pointer.
    if (j.contains("button")) {
      if (!readInt(j["button"], 0, 2, e.mouseButton)) return "a mouse \"button\" is 0 (left), 1 (right) or 2 (middle)";
      if (!(why = down("mouse button")).empty()) return why;
    } else if (j.contains("down")) {
      return "\"down\" needs a mouse \"button\"";
    }
  } else if (j.contains("scroll")) {
    if (!(why = unknownKey(j, {"scroll"})).empty()) return why;
    if (!readFloat(e.value, j["scroll"]).empty()) return "\"scroll\" must be a number";
    e.kind = ScriptEvent::Kind::Scroll;
  } else if (j.contains("click")) {
    if (!(why = unknownKey(j, {"click"})).empty()) return why;
    const Json* c = str("click");
    if (!c) return "\"click\" must be an object path";
    e.kind = ScriptEvent::Kind::Click;
    e.name = c->get<std::string>();
  } else if (j.contains("button")) {
    if (!(why = unknownKey(j, {"button", "arg"})).empty()) return why;
    const Json* b = str("button");
    if (!b) return "\"button\" must name a handler";
    e.kind = ScriptEvent::Kind::Button;
    e.name = b->get<std::string>();
    // With no "arg", e.arg stays empty, which the handler's callback can tell apart from an
    // explicit 0.
    if (auto a = j.find("arg"); a != j.end()) {
      int arg = 0;
      if (!readInt(*a, INT32_MIN, INT32_MAX, arg)) return "\"arg\" must be a whole number that fits in 32 bits";
      e.arg = arg;
    }
  } else if (j.contains("set")) {
    if (!(why = unknownKey(j, {"set"})).empty()) return why;
    const Json& s = j["set"];
    if (!s.is_object()) return "\"set\" must be an object";
    // unknownKey would let "frame" and "comment" through, but inside "set" those are refused too.
    for (auto it = s.begin(); it != s.end(); ++it)
      if (it.key() != "object" && it.key() != "component" && it.key() != "field" && it.key() != "value" &&
          it.key() != "position")
        return "unknown key \"" + it.key() + "\" in \"set\"";
    e.kind = ScriptEvent::Kind::Set;
    // Equal answers mean both keys are there or neither is, and both cases are errors.
    if (s.contains("object") == s.contains("component")) return "\"set\" names either an \"object\" or a \"component\"";
    if (s.contains("object")) {
      if (!s["object"].is_string()) return "\"object\" must be a path or a name";
      e.object = s["object"].get<std::string>();
    } else {
      if (!s["component"].is_string()) return "\"component\" must be a type name";
      e.component = s["component"].get<std::string>();
    }
    if (s.contains("position")) {
      if (s.contains("field") || s.contains("value")) return "\"set\" writes a \"position\" or a \"field\", not both";
      Vec3 p;
      if (!readVec(s["position"], &p.x, 3)) return "\"position\" must be [x, y, z], finite numbers";
      // checkPosition's text is joined on directly after the word, so it has to bring its own
      // separator.
      if (std::string pe = checkPosition(p); !pe.empty()) return "\"position\"" + pe;
      e.position = p;
    } else if (s.contains("field")) {
      if (!s["field"].is_string()) return "\"field\" must be a field name";
      if (!s.contains("value")) return "setting a field needs a \"value\"";
      e.field = s["field"].get<std::string>();
      // Kept as raw JSON because the field's type is not known until a component is found;
      // setField judges the value when the event is applied.
      e.setValue = s["value"];
    } else {
      return "\"set\" needs a \"field\" and a \"value\", or a \"position\"";
    }
  } else {
    return "unknown event: expected one of key, axis, mouse, scroll, click, button, set";
  }
  return {};
}

// With an object path or name, answers the object and leaves `*component` null. With a component
// type, answers the first active object carrying it and sets `*component`. When nothing matches,
// `error` is filled for the object search alone; applySet words the other case itself.
GameObject* findTarget(const ScriptEvent& e, Component** component, std::string& error) {
  Engine& en = engine();
  *component = nullptr;
  if (!e.object.empty()) {
    // A path ("Road/Car", "Road/Car#12", "#12"); a plain name not at the roots finds the active
    // object of that name, and is ambiguous like a path when several carry it.
    GameObject* o = resolveObject(en, e.object, error);
    // The wider search is for plain names with nothing at the roots. If several roots share the
    // name, resolveObject's own error stands. If the search finds nothing, that error stands as
    // well.
    if (!o && e.object.find_first_of("/#") == std::string::npos && objectsAtPath(en, e.object).empty()) {
      std::vector<GameObject*> named;
      en.visitActive([&](GameObject& x) {
        if (x.name() == e.object && !x.destroyed()) named.push_back(&x);
      });
      if (named.size() == 1) {
        o = named.front();
        // resolveObject has already written its failure here, so a single match has to wipe it.
        error.clear();
      } else if (named.size() > 1) {
        // Lists candidates in a form the script can use, such as "Road/Car#12, Lane/Car#15".
        error = "\"" + e.object + "\" names " + std::to_string(named.size()) + " active objects (";
        for (size_t i = 0; i < named.size(); ++i)
          error += (i ? ", " : "") + named[i]->path() + "#" + std::to_string(objectId(*named[i]));
        error += "): name one by its path and id";
      }
    }
    return o;
  }
  GameObject* found = nullptr;
  en.visitActive([&](GameObject& o) {
    // The visitor has no way to stop the walk, so later objects return at once and the first match
    // is kept.
    if (found) return;
    for (size_t i = 0; i < o.componentCount(); ++i) {
      Component* c = o.component(i);
      // Compares the component's own type name, so naming a base type does not find a derived one.
      if (c->typeInfo() && c->typeInfo()->name == e.component) {
        found = &o;
        *component = c;
        return;
      }
    }
  });
  return found;
}

}  // namespace

// On failure `out` may hold the events parsed before the bad one, or its old content if the file
// could not be read; go by the return value.
bool loadScript(const std::string& file, std::vector<ScriptEvent>& out, std::string& error) {
  Json doc;
  if (!readJsonFile(file, doc, error)) return false;
  if (!doc.is_array()) {
    error = file + ": /: the input is an array of events";
    return false;
  }
  out.clear();
  for (size_t i = 0; i < doc.size(); ++i) {
    ScriptEvent e;
    // Taken before sorting, so messages give the position in the file: the third entry of run.json
    // is "run.json: /2".
    e.where = file + ": /" + std::to_string(i);
    std::string why = parseEvent(doc[i], e);
    if (!why.empty()) {
      error = e.where + ": " + why;
      return false;
    }
    out.push_back(std::move(e));
  }
  // Events apply in frame order; within a frame, in file order.
  std::stable_sort(out.begin(), out.end(), [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
  return true;
}

// A position wins over a field. A component found by type takes the write itself; for an object,
// the first component in order whose reflection has the field takes it, even if a later one has a
// field of the same name.
std::string applySet(const ScriptEvent& e) {
  Component* comp = nullptr;
  std::string error;
  GameObject* o = findTarget(e, &comp, error);
  if (!o) return e.object.empty() ? "no active object carries a " + e.component : error;
  if (e.position) {
    o->setPosition(*e.position);
    return {};
  }
  if (comp) return setField(*comp, e.field, e.setValue);
  for (size_t i = 0; i < o->componentCount(); ++i) {
    Component* c = o->component(i);
    const Reflection* r = reflectionOf(*c);
    if (r && r->field(e.field)) return setField(*c, e.field, e.setValue);
  }
  return "no component of \"" + o->path() + "\" has a field \"" + e.field + "\"";
}

// Needs `events` sorted by frame, since it stops at the first later one, and `next` kept between
// calls so that no event repeats. With events at frames 0, 0 and 3, frame 0 applies two and leaves
// `next` at 2, frames 1 and 2 apply none, and frame 3 applies the last. Using <= also catches up
// on events of skipped frames.
std::string applyScriptFrame(const std::vector<ScriptEvent>& events, size_t& next, int frame,
                             const ScriptTarget& t) {
  for (; next < events.size() && events[next].frame <= frame; ++next) {
    const ScriptEvent& e = events[next];
    std::string why;
    // Guards the call as well as wording the error: calling an empty std::function throws.
    auto need = [&](bool has) {
      if (!has) why = "this build has no input layer for the event";
      return has;
    };
    switch (e.kind) {
      case ScriptEvent::Kind::Key:
        if (need(bool(t.key))) t.key(e.name, e.down);
        break;
      case ScriptEvent::Kind::Axis:
        if (need(bool(t.axis))) why = t.axis(e.name, e.value);
        break;
      case ScriptEvent::Kind::Mouse:
        if (need(bool(t.mouse))) t.mouse(e.mouse, e.mouseButton, e.down);
        break;
      case ScriptEvent::Kind::Scroll:
        if (need(bool(t.scroll))) t.scroll(e.value);
        break;
      case ScriptEvent::Kind::Click:
        if (need(bool(t.click))) why = t.click(e.name);
        break;
      case ScriptEvent::Kind::Button:
        if (need(bool(t.button))) why = t.button(e.name, e.arg);
        break;
      case ScriptEvent::Kind::Set:
        // Needs no callback, so "set" works even where the input layer is absent.
        why = applySet(e);
        break;
    }
    if (!why.empty()) {
      // Returning skips the loop's own increment, so the failed event is stepped over here; a
      // further call would go on with the one after it.
      ++next;
      return e.where + ": " + why;
    }
  }
  return {};
}

}  // namespace nm
