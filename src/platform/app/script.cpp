#include "platform/app/script.h"

#include "platform/core/engine.h"
#include "platform/data/content.h"

namespace nm {

namespace {

bool readVec(const Json& j, float* out, size_t n) {
  if (!j.is_array() || j.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) return false;
    out[i] = j[i].get<float>();
  }
  return true;
}

std::string parseEvent(const Json& j, ScriptEvent& e) {
  if (!j.is_object()) return "an event is an object";
  auto f = j.find("frame");
  if (f == j.end() || !f->is_number_integer() || f->get<int64_t>() < 0 || f->get<int64_t>() > INT32_MAX)
    return "\"frame\" must be a frame number, 0 or more";
  e.frame = f->get<int>();
  auto str = [&](const char* k) -> const Json* {
    auto it = j.find(k);
    return it != j.end() && it->is_string() ? &*it : nullptr;
  };
  if (j.contains("key")) {
    const Json* k = str("key");
    if (!k || k->get<std::string>().empty()) return "\"key\" must name a key";
    auto d = j.find("down");
    if (d == j.end() || !d->is_boolean()) return "a key event needs \"down\": true or false";
    e.kind = ScriptEvent::Kind::Key;
    e.name = k->get<std::string>();
    e.down = d->get<bool>();
  } else if (j.contains("axis")) {
    const Json* a = str("axis");
    auto v = j.find("value");
    if (!a) return "\"axis\" must name an axis";
    if (v == j.end() || !v->is_number()) return "an axis event needs a number \"value\"";
    e.kind = ScriptEvent::Kind::Axis;
    e.name = a->get<std::string>();
    e.value = v->get<float>();
  } else if (j.contains("mouse")) {
    if (!readVec(j["mouse"], &e.mouse.x, 2)) return "\"mouse\" must be [x, y] in pixels";
    e.kind = ScriptEvent::Kind::Mouse;
    if (j.contains("button")) {
      if (!j["button"].is_number_integer() || j["button"].get<int>() < 0 || j["button"].get<int>() > 4)
        return "a mouse \"button\" is 0 (left), 1 (right) or 2 (middle)";
      auto d = j.find("down");
      if (d == j.end() || !d->is_boolean()) return "a mouse button event needs \"down\": true or false";
      e.mouseButton = j["button"].get<int>();
      e.down = d->get<bool>();
    }
  } else if (j.contains("scroll")) {
    if (!j["scroll"].is_number()) return "\"scroll\" must be a number";
    e.kind = ScriptEvent::Kind::Scroll;
    e.value = j["scroll"].get<float>();
  } else if (j.contains("click")) {
    const Json* c = str("click");
    if (!c) return "\"click\" must be an object path";
    e.kind = ScriptEvent::Kind::Click;
    e.name = c->get<std::string>();
  } else if (j.contains("button")) {
    const Json* b = str("button");
    if (!b) return "\"button\" must name a handler";
    e.kind = ScriptEvent::Kind::Button;
    e.name = b->get<std::string>();
    if (auto a = j.find("arg"); a != j.end()) {
      if (!a->is_number_integer()) return "\"arg\" must be a whole number";
      e.arg = a->get<int>();
    }
  } else if (j.contains("set")) {
    const Json& s = j["set"];
    if (!s.is_object()) return "\"set\" must be an object";
    e.kind = ScriptEvent::Kind::Set;
    if (s.contains("object") == s.contains("component")) return "\"set\" names either an \"object\" or a \"component\"";
    if (s.contains("object")) {
      if (!s["object"].is_string()) return "\"object\" must be a path or a name";
      e.object = s["object"].get<std::string>();
    } else {
      if (!s["component"].is_string()) return "\"component\" must be a type name";
      e.component = s["component"].get<std::string>();
    }
    if (s.contains("position")) {
      Vec3 p;
      if (!readVec(s["position"], &p.x, 3)) return "\"position\" must be [x, y, z]";
      e.position = p;
    } else if (s.contains("field")) {
      if (!s["field"].is_string()) return "\"field\" must be a field name";
      if (!s.contains("value")) return "setting a field needs a \"value\"";
      e.field = s["field"].get<std::string>();
      e.setValue = s["value"];
    } else {
      return "\"set\" needs a \"field\" and a \"value\", or a \"position\"";
    }
  } else {
    return "unknown event: expected one of key, axis, mouse, scroll, click, button, set";
  }
  return {};
}

GameObject* findTarget(const ScriptEvent& e, Component** component) {
  Engine& en = engine();
  *component = nullptr;
  if (!e.object.empty()) {
    GameObject* o = e.object.find('/') != std::string::npos ? en.findPath(e.object) : nullptr;
    if (!o) o = en.findPath(e.object);
    if (!o) o = en.find(e.object);
    return o;
  }
  GameObject* found = nullptr;
  en.visitActive([&](GameObject& o) {
    if (found) return;
    for (size_t i = 0; i < o.componentCount(); ++i) {
      Component* c = o.component(i);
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

std::string applySet(const ScriptEvent& e) {
  Component* comp = nullptr;
  GameObject* o = findTarget(e, &comp);
  if (!o) return e.object.empty() ? "no active object carries a " + e.component : "no object \"" + e.object + "\"";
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

std::string applyScriptFrame(const std::vector<ScriptEvent>& events, size_t& next, int frame,
                             const ScriptTarget& t) {
  for (; next < events.size() && events[next].frame <= frame; ++next) {
    const ScriptEvent& e = events[next];
    std::string why;
    auto need = [&](bool has) {
      if (!has) why = "this build has no input layer for the event";
      return has;
    };
    switch (e.kind) {
      case ScriptEvent::Kind::Key:
        if (need(bool(t.key))) t.key(e.name, e.down);
        break;
      case ScriptEvent::Kind::Axis:
        if (need(bool(t.axis))) t.axis(e.name, e.value);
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
        why = applySet(e);
        break;
    }
    if (!why.empty()) {
      ++next;
      return e.where + ": " + why;
    }
  }
  return {};
}

}  // namespace nm
