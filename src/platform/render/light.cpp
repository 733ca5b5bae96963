/*
 * Keeps lights and render settings findable. Each component joins a shared registry list when
 * enabled and leaves it when disabled or destroyed; the static lookups walk those lists in order
 * and answer the first entry that fits, or null.
 */
#include "platform/render/light.h"

#include "platform/core/object.h"
#include "platform/render/registry.h"

namespace nm {

RenderRegistry& RenderRegistry::get() {
  static RenderRegistry r;
  return r;
}

Vec3 Light::direction() const { return gameObject().forward(); }

Light* Light::sun() {
  for (Light* l : RenderRegistry::get().lights)
    if (l->type == LightType::Directional && l->gameObject().activeInHierarchy()) return l;
  return nullptr;
}

void Light::onEnable() { RenderRegistry::add(RenderRegistry::get().lights, this); }
void Light::onDisable() { RenderRegistry::remove(RenderRegistry::get().lights, this); }
// A light destroyed while still enabled must leave here, or sun() would follow a dangling pointer.
Light::~Light() { RenderRegistry::remove(RenderRegistry::get().lights, this); }

RenderSettings* RenderSettings::active() {
  for (RenderSettings* s : RenderRegistry::get().settings)
    if (s->gameObject().activeInHierarchy()) return s;
  return nullptr;
}

void RenderSettings::onEnable() { RenderRegistry::add(RenderRegistry::get().settings, this); }
void RenderSettings::onDisable() { RenderRegistry::remove(RenderRegistry::get().settings, this); }
RenderSettings::~RenderSettings() { RenderRegistry::remove(RenderRegistry::get().settings, this); }

}  // namespace nm
