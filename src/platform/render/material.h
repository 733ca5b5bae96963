#pragma once
// Materials: a shader and named properties (floats, colours, vectors, textures), read and written
// at run time and shared by every renderer that uses the material. Global shader values stand in
// for properties that no material sets ("_Cube" published by a reflection capture). Main thread.
//
// A material file (content/<path>.mat) is JSON:
//   {"shader": "shaders/standard", "queue": 2000,
//    "properties": {"_Color": [1, 0, 0, 1], "_Glossiness": 0.5, "_MainTex": "Textures/road",
//                   "_Tint": "#ff8800"}}
// A number is a float, an array of 2 to 4 numbers a colour or vector, a string starting with "#"
// a colour, any other string a texture (a default name such as "white", or a resource path).
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/core/math.h"
#include "platform/render/shader.h"

namespace nm {

class Texture;

struct MaterialValue {
  enum Kind { Float, Vector, TextureRef } kind = Float;
  Vec4 value{0};
  std::shared_ptr<Texture> texture;
};

using PropertyMap = std::unordered_map<std::string, MaterialValue>;

class Material {
 public:
  explicit Material(std::shared_ptr<Shader> shader);
  // A copy with its own properties (the same shader).
  std::shared_ptr<Material> clone() const { return std::make_shared<Material>(*this); }

  const std::shared_ptr<Shader>& shader() const { return shader_; }
  void setShader(std::shared_ptr<Shader> s) {
    shader_ = std::move(s);
    plain_ = -1;
  }
  // Draw order: the shader's queue unless the material sets one.
  int renderQueue() const { return queue_ >= 0 ? queue_ : (shader_ ? shader_->queue() : 2000); }
  void setRenderQueue(int q) { queue_ = q; }
  int passCount() const { return shader_ ? shader_->passCount() : 0; }

  void setFloat(const std::string& name, float v);
  void setColor(const std::string& name, Color c);
  void setVector(const std::string& name, Vec4 v);
  void setTexture(const std::string& name, std::shared_ptr<Texture> t);
  // Reads answer the material's value, else the shader's default, else 0 / clear / none.
  float getFloat(const std::string& name) const;
  Color getColor(const std::string& name) const;
  Vec4 getVector(const std::string& name) const;
  std::shared_ptr<Texture> getTexture(const std::string& name) const;
  // Whether its shader has a plain-texture variant and "_MainTex" is unset or the default white
  // (worked out once after each change, not per draw).
  bool plainMainTex() const;
  // Whether the material or its shader has a property of that name.
  bool hasProperty(const std::string& name) const;

  const PropertyMap& properties() const { return props_; }
  const MaterialValue* find(const std::string& name) const;

 private:
  std::shared_ptr<Shader> shader_;
  PropertyMap props_;
  int queue_ = -1;
  mutable int plain_ = -1;  // plainMainTex(), or -1 until asked after a change
};

// Global shader values: every material sees them where it sets nothing itself.
namespace ShaderGlobals {
void setTexture(const std::string& name, std::shared_ptr<Texture> t);
void setFloat(const std::string& name, float v);
void setVector(const std::string& name, Vec4 v);
void setColor(const std::string& name, Color c);
std::shared_ptr<Texture> getTexture(const std::string& name);
const MaterialValue* find(const std::string& name);
void clear();
}  // namespace ShaderGlobals

// Reads a material file (see above). Answers nullptr with `error` naming the file and the JSON
// path of the fault.
std::shared_ptr<Material> loadMaterialFile(const std::string& file, const std::string& path, std::string& error);

}  // namespace nm
