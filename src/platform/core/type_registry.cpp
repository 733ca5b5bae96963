/*
 * Keeps one entry per component type in a list that owns them, with two maps of plain pointers for
 * lookup by name and by type. Each entry is its own heap block, so pointers handed out stay good
 * as the list grows.
 */
#include "platform/core/type_registry.h"

namespace nm {

TypeRegistry& TypeRegistry::instance() {
  static TypeRegistry r;
  return r;
}

TypeInfo& TypeRegistry::add(std::string name, std::type_index type,
                            std::function<std::unique_ptr<Component>()> create) {
  // A type registered again keeps its first name and factory.
  if (auto it = byType_.find(type); it != byType_.end()) return *it->second;
  auto info = std::make_unique<TypeInfo>();
  info->name = std::move(name);
  info->type = type;
  info->create = std::move(create);
  TypeInfo* p = info.get();
  types_.push_back(std::move(info));
  // A second type under the same name takes over the name lookup; the first is still found by
  // type.
  byName_[p->name] = p;
  byType_[type] = p;
  return *p;
}

const TypeInfo* TypeRegistry::byName(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::byType(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
  std::vector<const TypeInfo*> out;
  for (auto& t : types_) out.push_back(t.get());
  return out;
}

}  // namespace nm
