#pragma once
// Field and handler tables of component types, so content can set public fields, bind buttons
// to handlers, and the developer overlay and the headless dump can show fields.
//
// Register a type once at start-up, in the area's registration function:
//
//   nm::registerComponent<CarControl>("CarControl")
//       .field("hitPoints", &CarControl::hitPoints)
//       .field("closeMoney", &CarControl::closeMoney)      // Ref<GameObject>: a path in the file
//       .handler("OnPauseClick", &mainSceneScript::OnPauseClick)
//       .handler("OnChangeCarClick", &changeCarScript::OnChangeCarClick);  // void(int)
//
// Field types: int, float, bool, std::string, Vec2, Vec3, Vec4, Color, Rect, Quat (Euler angles in
// content), enums (as ints), Ref<GameObject> and Ref<SomeComponent> (object paths within the same
// scene or template), Asset<T> (resource paths: templates, materials, shaders, textures, sprites,
// clips), and std::vector of any of these.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/type_registry.h"
#include "platform/data/asset.h"

namespace nm {

using Json = nlohmann::json;

// What a field reader may need while a scene or template is built: references to other objects
// resolve after every object of the file exists.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  // Queues a reference for resolution once the whole file is built. `resolve` gets the object at
  // the path (never null) and answers an error text, empty when fine.
  virtual void deferReference(std::string path, std::function<std::string(GameObject&)> resolve) = 0;
};

struct FieldInfo {
  std::string name;
  std::string kind;  // "int", "float", "object", "component:Type", "asset", "array<...>", ...
  // Reads a content value into the field. Answers an error text, empty when fine.
  std::function<std::string(Component&, const Json&, LoadContext*)> read;
  std::function<Json(const Component&)> write;
};

struct HandlerInfo {
  std::string name;
  bool takesInt = false;
  std::function<void(Component&, int)> call;
};

struct Reflection {
  std::vector<FieldInfo> fields;
  std::vector<HandlerInfo> handlers;
  // Adds object-level entries to a headless dump (a text's "text", a button's "clickable").
  std::function<void(const Component&, Json& object)> dumpExtra;

  const FieldInfo* field(std::string_view name) const;
  const HandlerInfo* handler(std::string_view name) const;
};

const Reflection* reflectionOf(const TypeInfo* type);
inline const Reflection* reflectionOf(const Component& c) { return reflectionOf(c.typeInfo()); }

// ---------------------------------------------------------------- field codecs

template <class T, class = void>
struct FieldCodec;  // specialised below for every supported field type

std::string jsonTypeName(const Json& j);
// A finite number within float's range; answers an error text, empty when fine.
std::string readFloat(float& v, const Json& j);

template <>
struct FieldCodec<int> {
  static constexpr const char* kind = "int";
  static std::string read(int& v, const Json& j, LoadContext*);
  static Json write(const int& v) { return v; }
};
template <>
struct FieldCodec<float> {
  static constexpr const char* kind = "float";
  static std::string read(float& v, const Json& j, LoadContext*);
  static Json write(const float& v);
};
template <>
struct FieldCodec<bool> {
  static constexpr const char* kind = "bool";
  static std::string read(bool& v, const Json& j, LoadContext*);
  static Json write(const bool& v) { return v; }
};
template <>
struct FieldCodec<std::string> {
  static constexpr const char* kind = "string";
  static std::string read(std::string& v, const Json& j, LoadContext*);
  static Json write(const std::string& v) { return v; }
};
template <>
struct FieldCodec<Vec2> {
  static constexpr const char* kind = "vector2";
  static std::string read(Vec2& v, const Json& j, LoadContext*);
  static Json write(const Vec2& v) { return Json::array({v.x, v.y}); }
};
template <>
struct FieldCodec<Vec3> {
  static constexpr const char* kind = "vector3";
  static std::string read(Vec3& v, const Json& j, LoadContext*);
  static Json write(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
};
template <>
struct FieldCodec<Vec4> {
  static constexpr const char* kind = "vector4";
  static std::string read(Vec4& v, const Json& j, LoadContext*);
  static Json write(const Vec4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
};
template <>
struct FieldCodec<Color> {
  static constexpr const char* kind = "color";
  // [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
  static std::string read(Color& v, const Json& j, LoadContext*);
  static Json write(const Color& v) { return Json::array({v.r, v.g, v.b, v.a}); }
};
template <>
struct FieldCodec<Rect> {
  static constexpr const char* kind = "rect";
  static std::string read(Rect& v, const Json& j, LoadContext*);
  static Json write(const Rect& v) { return Json::array({v.x, v.y, v.width, v.height}); }
};
template <>
struct FieldCodec<Quat> {
  static constexpr const char* kind = "rotation";
  // Euler angles in degrees [pitch, yaw, roll].
  static std::string read(Quat& v, const Json& j, LoadContext*);
  static Json write(const Quat& v);
};
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static constexpr const char* kind = "int";
  static std::string read(E& v, const Json& j, LoadContext* c) {
    int i = 0;
    std::string e = FieldCodec<int>::read(i, j, c);
    if (e.empty()) v = static_cast<E>(i);
    return e;
  }
  static Json write(const E& v) { return static_cast<int>(v); }
};

Json writeObjectRef(const GameObject* o);
std::string readReference(const Json& j, LoadContext* ctx, std::function<std::string(GameObject*)> assign);

template <class T>
struct FieldCodec<Ref<T>> {
  static constexpr const char* kind = std::is_same_v<T, GameObject> ? "object" : "component";
  // An object path within the same file, or null.
  static std::string read(Ref<T>& v, const Json& j, LoadContext* ctx) {
    return readReference(j, ctx, [&v](GameObject* o) -> std::string {
      if (!o) {
        v = nullptr;
        return {};
      }
      if constexpr (std::is_same_v<T, GameObject>) {
        v = o;
      } else {
        T* c = o->getComponent<T>();
        if (!c) return "the object \"" + o->path() + "\" has no component of the referenced type";
        v = c;
      }
      return {};
    });
  }
  static Json write(const Ref<T>& v) {
    if constexpr (std::is_same_v<T, GameObject>) {
      return writeObjectRef(v.get());
    } else {
      T* c = v.get();
      return writeObjectRef(c ? &c->gameObject() : nullptr);
    }
  }
};

template <class T>
struct FieldCodec<Asset<T>> {
  static constexpr const char* kind = "asset";
  static std::string read(Asset<T>& v, const Json& j, LoadContext*) {
    if (j.is_null()) {
      v = Asset<T>{};
      return {};
    }
    if (!j.is_string()) return "expected a resource path (string), got " + jsonTypeName(j);
    std::string error;
    auto p = Resources::load<T>(j.get<std::string>(), error);
    if (!p) return error;
    v = Asset<T>{j.get<std::string>(), std::move(p)};
    return {};
  }
  static Json write(const Asset<T>& v) { return v.path.empty() ? Json(nullptr) : Json(v.path); }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static constexpr const char* kind = "array";
  static std::string read(std::vector<T>& v, const Json& j, LoadContext* ctx) {
    if (!j.is_array()) return "expected an array, got " + jsonTypeName(j);
    v.clear();
    v.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      std::string e = FieldCodec<T>::read(v[i], j[i], ctx);
      // Built from std::string: g++ 12 warns falsely (-Wrestrict) on a "literal" + chain here.
      if (!e.empty()) return std::string("/").append(std::to_string(i)).append(": ").append(e);
    }
    return {};
  }
  static Json write(const std::vector<T>& v) {
    Json a = Json::array();
    for (const T& x : v) a.push_back(FieldCodec<T>::write(x));
    return a;
  }
};

// ---------------------------------------------------------------- registration

Reflection& reflectionFor(TypeInfo& type);

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& type) : type_(type), refl_(reflectionFor(type)) {}

  template <class F, class Owner>
  TypeBuilder& field(std::string name, F Owner::*member) {
    static_assert(std::is_base_of_v<Owner, T>);
    FieldInfo f;
    f.name = std::move(name);
    f.kind = FieldCodec<F>::kind;
    f.read = [member](Component& c, const Json& j, LoadContext* ctx) {
      return FieldCodec<F>::read(static_cast<T&>(c).*member, j, ctx);
    };
    f.write = [member](const Component& c) { return FieldCodec<F>::write(static_cast<const T&>(c).*member); };
    refl_.fields.push_back(std::move(f));
    return *this;
  }
  // A field whose value must also pass `check` (an error text, empty when fine): a value that
  // fails is refused, from content and from scripted writes alike, and the field keeps its value.
  template <class F, class Owner>
  TypeBuilder& field(std::string name, F Owner::*member, std::string (*check)(const F&)) {
    field(std::move(name), member);
    refl_.fields.back().read = [member, check](Component& c, const Json& j, LoadContext* ctx) {
      F value = static_cast<T&>(c).*member;
      std::string e = FieldCodec<F>::read(value, j, ctx);
      if (e.empty()) e = check(value);
      if (e.empty()) static_cast<T&>(c).*member = std::move(value);
      return e;
    };
    return *this;
  }
  template <class Owner>
  TypeBuilder& handler(std::string name, void (Owner::*fn)()) {
    refl_.handlers.push_back({std::move(name), false, [fn](Component& c, int) { (static_cast<T&>(c).*fn)(); }});
    return *this;
  }
  template <class Owner>
  TypeBuilder& handler(std::string name, void (Owner::*fn)(int)) {
    refl_.handlers.push_back({std::move(name), true, [fn](Component& c, int a) { (static_cast<T&>(c).*fn)(a); }});
    return *this;
  }
  // Takes over the fields and handlers of a registered base type.
  template <class Base>
  TypeBuilder& inherits() {
    const TypeInfo* b = TypeRegistry::instance().byType(typeid(Base));
    if (const Reflection* r = reflectionOf(b)) {
      refl_.fields.insert(refl_.fields.end(), r->fields.begin(), r->fields.end());
      refl_.handlers.insert(refl_.handlers.end(), r->handlers.begin(), r->handlers.end());
      if (!refl_.dumpExtra) refl_.dumpExtra = r->dumpExtra;
    }
    return *this;
  }
  TypeBuilder& startOrder(int order) {
    type_.startOrder = order;
    return *this;
  }
  TypeBuilder& dumpExtra(std::function<void(const T&, Json&)> fn) {
    refl_.dumpExtra = [fn](const Component& c, Json& o) { fn(static_cast<const T&>(c), o); };
    return *this;
  }

 private:
  TypeInfo& type_;
  Reflection& refl_;
};

template <class T>
TypeBuilder<T> registerComponent(std::string name) {
  TypeInfo& t = TypeRegistry::instance().add(std::move(name), typeid(T), [] { return std::make_unique<T>(); });
  return TypeBuilder<T>(t);
}

}  // namespace nm
