/*
 * Writes the running world as JSON by visiting its objects and reading each component's fields
 * through reflection. dumpWorld adds the clock, scene name and log around the results of
 * dumpObject, which can also be called alone.
 */
#include "platform/data/dump.h"

#include <cxxabi.h>

#include "platform/core/log.h"
#include "platform/data/naming.h"

namespace nm {

// Registered types give their own name; others fall back to the demangled C++ name, or the raw one
// if demangling fails. The buffer comes from malloc, so it is copied and then freed.
static std::string typeNameOf(const Component& c) {
  if (c.typeInfo()) return c.typeInfo()->name;
  int status = 0;
  char* d = abi::__cxa_demangle(typeid(c).name(), nullptr, nullptr, &status);
  std::string s = status == 0 && d ? d : typeid(c).name();
  std::free(d);
  return s;
}

static Json vec3(Vec3 v) { return Json::array({v.x, v.y, v.z}); }

Json dumpObject(const GameObject& o) {
  Json j;
  j["id"] = objectId(o);
  j["path"] = o.path();
  j["name"] = o.name();
  j["tag"] = o.tag();
  j["active"] = o.activeInHierarchy();
  j["position"] = vec3(o.position());
  j["angles"] = vec3(o.eulerAngles());
  Json comps = Json::array();
  for (size_t i = 0; i < o.componentCount(); ++i) {
    const Component& c = *o.component(i);
    Json cj;
    cj["type"] = typeNameOf(c);
    cj["enabled"] = c.enabled();
    Json fields = Json::object();
    if (const Reflection* r = reflectionOf(c)) {
      for (auto& f : r->fields) fields[f.name] = f.write(c);
      // The hook gets the object's JSON, not the component's entry, so what it adds lands beside
      // "name" and "path".
      if (r->dumpExtra) r->dumpExtra(c, j);
    }
    cj["fields"] = std::move(fields);
    comps.push_back(std::move(cj));
  }
  j["components"] = std::move(comps);
  return j;
}

Json dumpWorld(const Engine& e) {
  Json j;
  j["frame"] = e.clock().frameCount();
  j["time"] = e.clock().time();
  j["timeScale"] = e.clock().timeScale();
  j["scene"] = e.activeSceneName();
  Json objects = Json::array();
  e.visitAll([&](GameObject& o) { objects.push_back(dumpObject(o)); });
  j["objects"] = std::move(objects);
  j["log"] = logLines();
  return j;
}

}  // namespace nm
