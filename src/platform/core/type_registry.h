#pragma once
// Component types by name. Every component type the content may name registers here, with its
// start ordering value and a factory; platform/data attaches the field and handler tables.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace nm {

class Component;

struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  // Start steps run in ascending value; equal values keep the order in which the components came
  // to life.
  int startOrder = 0;
  std::function<std::unique_ptr<Component>()> create;
  // Fields and button handlers, owned by platform/data's reflection.
  std::shared_ptr<void> reflection;
};

class TypeRegistry {
 public:
  static TypeRegistry& instance();
  // Registers (or returns the existing entry for) a type.
  TypeInfo& add(std::string name, std::type_index type, std::function<std::unique_ptr<Component>()> create);
  const TypeInfo* byName(std::string_view name) const;
  const TypeInfo* byType(std::type_index type) const;
  std::vector<const TypeInfo*> all() const;

 private:
  std::vector<std::unique_ptr<TypeInfo>> types_;
  std::unordered_map<std::string, TypeInfo*> byName_;
  std::unordered_map<std::type_index, TypeInfo*> byType_;
};

}  // namespace nm
