/*
 * Looks up the fields and handlers registered for a component type, and converts JSON values to
 * field values and back. Readers answer an error text, empty on success, and registration wraps
 * them in the functions a FieldInfo holds. Vectors, rectangles, colour arrays and rotations go
 * through readFloats and then readFloat, so the range rule sits in one place. Object references
 * differ: a path is queued on the LoadContext and assigned once its target can be looked up.
 */
#include "platform/data/reflect.h"

#include <cmath>
#include <limits>

#include "platform/data/naming.h"

namespace nm {

// The first match wins, so an entry registered before inherits() hides a base entry of the same
// name. The pointer goes into the vector and dies if a later registration makes it grow.
const FieldInfo* Reflection::field(std::string_view name) const {
  for (auto& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

const HandlerInfo* Reflection::handler(std::string_view name) const {
  for (auto& h : handlers)
    if (h.name == name) return &h;
  return nullptr;
}

// Creates the table on first use. The cast is unchecked, so nothing but a Reflection may be stored
// in this slot.
Reflection& reflectionFor(TypeInfo& type) {
  if (!type.reflection) type.reflection = std::make_shared<Reflection>();
  return *static_cast<Reflection*>(type.reflection.get());
}

const Reflection* reflectionOf(const TypeInfo* type) {
  return type && type->reflection ? static_cast<const Reflection*>(type->reflection.get()) : nullptr;
}

std::string jsonTypeName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    case Json::value_t::number_float: return "a number with a fraction";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "a whole number";
    default: return "an unsupported value";
  }
}

std::string FieldCodec<int>::read(int& v, const Json& j, LoadContext*) {
  if (j.is_number_integer() || j.is_number_unsigned()) {
    // Signed and unsigned values are compared in one wide type, so 3000000000 is refused here
    // instead of wrapping in the cast below.
    const auto wide = j.is_number_unsigned() ? static_cast<long double>(j.get<uint64_t>())
                                             : static_cast<long double>(j.get<int64_t>());
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
      return "the whole number is out of the 32-bit range";
    v = static_cast<int>(j.get<int64_t>());
    return {};
  }
  if (j.is_number_float()) {
    const double d = j.get<double>();
    // 5.0 passes and 5.5 does not. Infinity equals its own floor, so the size test is what keeps
    // it from the cast.
    if (d == std::floor(d) && std::abs(d) <= 2147483647.0) {
      v = static_cast<int>(d);
      return {};
    }
    return "expected a whole number, got " + j.dump();
  }
  return "expected a whole number, got " + jsonTypeName(j);
}

std::string readFloat(float& v, const Json& j) {
  if (!j.is_number()) return "expected a number, got " + jsonTypeName(j);
  const double d = j.get<double>();
  // A double past float's range would turn into an infinity (or worse) on the way in.
  if (!std::isfinite(d) || std::abs(d) > static_cast<double>(std::numeric_limits<float>::max()))
    return "the number " + j.dump() + " is out of range";
  v = static_cast<float>(d);
  return {};
}

std::string FieldCodec<float>::read(float& v, const Json& j, LoadContext*) { return readFloat(v, j); }

Json FieldCodec<float>::write(const float& v) {
  // NaN also becomes null, which readFloat refuses, so such a value does not read back.
  if (!std::isfinite(v)) return nullptr;  // JSON has no infinities
  return static_cast<double>(v);
}

std::string FieldCodec<bool>::read(bool& v, const Json& j, LoadContext*) {
  if (!j.is_boolean()) return "expected true or false, got " + jsonTypeName(j);
  v = j.get<bool>();
  return {};
}

std::string FieldCodec<std::string>::read(std::string& v, const Json& j, LoadContext*) {
  if (!j.is_string()) return "expected a string, got " + jsonTypeName(j);
  v = j.get<std::string>();
  return {};
}

// Elements are written as they are read, so those before a bad one have already changed. Callers
// that must keep the old value on failure read into a local first.
static std::string readFloats(float* out, size_t n, const Json& j, const char* what) {
  if (!j.is_array() || j.size() != n)
    return "expected " + std::string(what) + " as an array of " + std::to_string(n) + " numbers, got " +
           (j.is_array() ? "an array of " + std::to_string(j.size()) : jsonTypeName(j));
  for (size_t i = 0; i < n; ++i)
    if (std::string e = readFloat(out[i], j[i]); !e.empty()) return "/" + std::to_string(i) + ": " + e;
  return {};
}

std::string FieldCodec<Vec2>::read(Vec2& v, const Json& j, LoadContext*) { return readFloats(&v.x, 2, j, "a vector"); }
std::string FieldCodec<Vec3>::read(Vec3& v, const Json& j, LoadContext*) { return readFloats(&v.x, 3, j, "a vector"); }
std::string FieldCodec<Vec4>::read(Vec4& v, const Json& j, LoadContext*) { return readFloats(&v.x, 4, j, "a vector"); }
std::string FieldCodec<Rect>::read(Rect& v, const Json& j, LoadContext*) {
  float f[4];
  std::string e = readFloats(f, 4, j, "a rectangle [x, y, width, height]");
  if (e.empty()) v = {f[0], f[1], f[2], f[3]};
  return e;
}

static int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string FieldCodec<Color>::read(Color& v, const Json& j, LoadContext*) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      float c[4] = {0, 0, 0, 1};
      // Each step takes two digits and i / 2 is the channel: "#ff8000" gives 1, 128/255 and 0, and
      // alpha keeps its preset 1. Nine characters add a fourth step for alpha.
      for (size_t i = 0; i + 1 < s.size(); i += 2) {
        const int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) return "bad colour \"" + s + "\"";
        c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      v = {c[0], c[1], c[2], c[3]};
      return {};
    }
    return "bad colour \"" + s + "\": use \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]";
  }
  if (j.is_array() && j.size() == 3) {
    float c[3];
    std::string e = readFloats(c, 3, j, "a colour");
    if (e.empty()) v = {c[0], c[1], c[2], 1};
    return e;
  }
  // Everything else lands here, non-arrays included, so readFloats words the error.
  float c[4];
  std::string e = readFloats(c, 4, j, "a colour [r, g, b, a]");
  if (e.empty()) v = {c[0], c[1], c[2], c[3]};
  return e;
}

std::string FieldCodec<Quat>::read(Quat& v, const Json& j, LoadContext*) {
  Vec3 e;
  std::string err = readFloats(&e.x, 3, j, "a rotation [pitch, yaw, roll] in degrees");
  if (err.empty()) v = fromEuler(e);
  return err;
}

Json FieldCodec<Quat>::write(const Quat& v) {
  const Vec3 e = toEuler(v);
  return Json::array({e.x, e.y, e.z});
}

Json writeObjectRef(const GameObject* o) { return o ? Json(objectReference(*o)) : Json(nullptr); }

// For a path, an empty answer means queued, not resolved; errors from assign surface later. The
// lambda keeps its own copy of assign because it outlives this call, and whatever assign refers to
// must stay in place until then. The vector codec therefore sizes its array before reading
// elements.
std::string readReference(const Json& j, LoadContext* ctx, std::function<std::string(GameObject*)> assign) {
  if (j.is_null()) return assign(nullptr);
  if (!j.is_string()) return "expected an object path (string) or null, got " + jsonTypeName(j);
  // Without a context there is no queue to resolve the path, though null was already accepted
  // above.
  if (!ctx) return "references can only be set from a scene or template file";
  ctx->deferReference(j.get<std::string>(), [assign](GameObject& o) { return assign(&o); });
  return {};
}

}  // namespace nm
