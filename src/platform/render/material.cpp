/*
 * Stores named shader values, per material and globally, and builds materials from JSON files. A
 * material read takes the material's own entry, then the property its shader declares, then zero
 * or null; the global map is separate and these reads do not consult it. The property setters also
 * drop the cached plainMainTex() answer. The loader fills a material through the same setters as
 * run-time code, so both end up in the same state.
 */
#include "platform/render/material.h"

#include "platform/data/content.h"
#include "platform/render/texture.h"

namespace nm {

Material::Material(std::shared_ptr<Shader> shader) : shader_(std::move(shader)) {}

void Material::setFloat(const std::string& name, float v) {
  // Any property change drops the cached plainMainTex() answer, whatever the name; the next call
  // works it out again.
  plain_ = -1;
  auto& p = props_[name];
  p.kind = MaterialValue::Float;
  p.value = Vec4(v, 0, 0, 0);
}
// A colour is stored as a plain vector, so getColor() and getVector() can both read it.
void Material::setColor(const std::string& name, Color c) { setVector(name, Vec4(c.r, c.g, c.b, c.a)); }
void Material::setVector(const std::string& name, Vec4 v) {
  plain_ = -1;
  auto& p = props_[name];
  p.kind = MaterialValue::Vector;
  p.value = v;
}
void Material::setTexture(const std::string& name, std::shared_ptr<Texture> t) {
  plain_ = -1;
  auto& p = props_[name];
  p.kind = MaterialValue::TextureRef;
  p.texture = std::move(t);
}

const MaterialValue* Material::find(const std::string& name) const {
  auto it = props_.find(name);
  return it == props_.end() ? nullptr : &it->second;
}

namespace {
// The material's entry wins whatever its kind: a name set only as a texture answers that entry's
// zero vector, not the shader's default.
Vec4 valueOf(const Material& m, const std::string& name) {
  if (const auto* v = m.find(name)) return v->value;
  if (m.shader())
    if (const auto* p = m.shader()->property(name)) return p->value;
  return Vec4(0);
}
}  // namespace

float Material::getFloat(const std::string& name) const { return valueOf(*this, name).x; }
Color Material::getColor(const std::string& name) const {
  const Vec4 v = valueOf(*this, name);
  return {v.x, v.y, v.z, v.w};
}
Vec4 Material::getVector(const std::string& name) const { return valueOf(*this, name); }
std::shared_ptr<Texture> Material::getTexture(const std::string& name) const {
  // An entry with a null texture still counts as set, so null is answered instead of the shader's
  // default.
  if (const auto* v = find(name)) return v->texture;
  if (shader_)
    if (const auto* p = shader_->property(name)) return p->texture;
  return nullptr;
}
bool Material::plainMainTex() const {
  if (plain_ >= 0) return plain_ != 0;
  // Stored before the early return below, so that a shader without the variant is also remembered
  // as "no" and not asked again.
  plain_ = 0;
  if (!shader_ || !shader_->hasPlainMainTex()) return false;
  static const std::string kMainTex = "_MainTex", kWhite = "white";
  const Texture* t = nullptr;
  if (const auto* v = find(kMainTex))
    t = v->texture.get();
  else if (const auto* p = shader_->property(kMainTex))
    t = p->texture.get();
  // Textures are compared by identity, not by content: an all-white image loaded from a file is
  // not plain. An explicit null counts as plain, like an unset name.
  plain_ = !t || t == defaultTexture(kWhite).get();
  return plain_ != 0;
}

bool Material::hasProperty(const std::string& name) const {
  if (find(name)) return true;
  if (!shader_) return false;
  if (shader_->property(name)) return true;
  // A uniform that a pass uses counts even when the shader declares no property for it. Global
  // values do not count.
  for (int i = 0; i < shader_->passCount(); ++i)
    if (const auto* p = shader_->pass(i))
      for (const auto& u : p->uniforms)
        if (u.name == name) return true;
  return false;
}

namespace ShaderGlobals {
namespace {
// Built on first use, so other static initialisers can set globals whatever the order they run in.
PropertyMap& globals() {
  static PropertyMap g;
  return g;
}
}  // namespace
void setTexture(const std::string& name, std::shared_ptr<Texture> t) {
  auto& p = globals()[name];
  p.kind = MaterialValue::TextureRef;
  p.texture = std::move(t);
}
void setFloat(const std::string& name, float v) {
  auto& p = globals()[name];
  p.kind = MaterialValue::Float;
  p.value = Vec4(v, 0, 0, 0);
}
void setVector(const std::string& name, Vec4 v) {
  auto& p = globals()[name];
  p.kind = MaterialValue::Vector;
  p.value = v;
}
void setColor(const std::string& name, Color c) { setVector(name, Vec4(c.r, c.g, c.b, c.a)); }
std::shared_ptr<Texture> getTexture(const std::string& name) {
  const auto* v = find(name);
  return v ? v->texture : nullptr;
}
// The pointer stays good while other names are added, since the map's nodes do not move, but
// clear() ends it.
const MaterialValue* find(const std::string& name) {
  auto it = globals().find(name);
  return it == globals().end() ? nullptr : &it->second;
}
void clear() { globals().clear(); }
}  // namespace ShaderGlobals

// Stops at the first fault: the half-built material is dropped and `error` says where, for example
// "/properties/_Color/2" for a bad third number. Property names are not checked against the
// shader, and a value's kind follows from its JSON form alone.
std::shared_ptr<Material> loadMaterialFile(const std::string& file, const std::string& /*path*/, std::string& error) {
  Json j;
  if (!readJsonFile(file, j, error)) return nullptr;
  auto fail = [&](const std::string& where, const std::string& what) -> std::shared_ptr<Material> {
    error = file + ": " + where + ": " + what;
    return nullptr;
  };
  if (!j.is_object()) return fail("/", "a material file holds an object");
  if (!j.contains("shader") || !j["shader"].is_string()) return fail("/shader", "expected a shader resource path");
  std::string e;
  auto shader = Resources::load<Shader>(j["shader"].get<std::string>(), e);
  if (!shader) return fail("/shader", e);
  auto m = std::make_shared<Material>(shader);
  // Unknown keys are refused, so a misspelt "propertys" is reported instead of silently leaving
  // the defaults in place.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "shader" && it.key() != "properties" && it.key() != "queue")
      return fail("/" + it.key(), "unknown key (shader, queue, properties)");
  if (j.contains("queue")) {
    int queue = 0;
    // The first test refuses fractions such as 2000.5, the second whole numbers too large for an
    // int. A negative queue is accepted and leaves the shader's own queue in force, see
    // renderQueue().
    if (!j["queue"].is_number_integer() || !FieldCodec<int>::read(queue, j["queue"], nullptr).empty())
      return fail("/queue", "expected a whole number that fits in 32 bits");
    m->setRenderQueue(queue);
  }
  if (!j.contains("properties")) return m;
  const Json& props = j["properties"];
  if (!props.is_object()) return fail("/properties", "expected an object of named values");
  for (auto it = props.begin(); it != props.end(); ++it) {
    const std::string where = "/properties/" + it.key();
    const Json& v = it.value();
    if (v.is_number()) {
      float f = 0;
      if (std::string fe = readFloat(f, v); !fe.empty()) return fail(where, fe);
      m->setFloat(it.key(), f);
    } else if (v.is_array()) {
      if (v.size() < 2 || v.size() > 4) return fail(where, "a colour or vector has 2 to 4 numbers");
      // Three numbers are taken as an opaque colour: [1, 0, 0] becomes (1, 0, 0, 1). Two leave the
      // rest zero: [4, 2] becomes (4, 2, 0, 0).
      Vec4 x(0, 0, 0, v.size() == 3 ? 1.0f : 0.0f);
      for (size_t i = 0; i < v.size(); ++i) {
        if (std::string fe = readFloat(x[static_cast<int>(i)], v[i]); !fe.empty())
          return fail(where + "/" + std::to_string(i), fe);
      }
      m->setVector(it.key(), x);
    } else if (v.is_string() && !v.get<std::string>().empty() && v.get<std::string>()[0] == '#') {
      Color c;
      std::string ce = FieldCodec<Color>::read(c, v, nullptr);
      if (!ce.empty()) return fail(where, ce);
      m->setColor(it.key(), c);
    } else if (v.is_string()) {
      // Default names are tried first, so a resource whose path equals one of them cannot be
      // reached from a material file.
      auto t = defaultTexture(v.get<std::string>());
      if (!t) t = Resources::load<Texture>(v.get<std::string>(), e);
      if (!t) return fail(where, e);
      m->setTexture(it.key(), t);
    } else {
      return fail(where, "expected a number, a colour, a vector or a texture path, got " + jsonTypeName(v));
    }
  }
  return m;
}

}  // namespace nm
