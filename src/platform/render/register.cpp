/*
 * Links names to render code: component and field names to C++ types and members, and file
 * extensions to the functions that load them. registerRenderTypes sets up both tables in one go,
 * behind a static flag that makes later calls return at once. Shaders, materials, images and
 * models go to loaders declared elsewhere, some through small adapters, while render texture files
 * are parsed here by loadRenderTextureFile. That loader answers with a texture, or with nullptr
 * and an error text.
 */
#include "platform/render/register.h"

#include "platform/data/content.h"
#include "platform/data/reflect.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/static_batch.h"
#include "platform/render/particle_system.h"
#include "platform/render/shader.h"
#include "platform/render/texture.h"

namespace nm {

namespace {

// Starts from defaults and lets each key in the file replace one, so {"width": 512} gives 512 by
// 256 pixels, 24 depth bits and RGBA8. The first bad key ends the load. The unnamed string
// parameter is there to fit the loader signature.
std::shared_ptr<RenderTexture> loadRenderTextureFile(const std::string& file, const std::string&,
                                                     std::string& error) {
  Json j;
  if (!readJsonFile(file, j, error)) return nullptr;
  // Fills the error and yields the null result together, so a check can leave in one statement. A
  // wrong depth reads as the file path followed by ": /depth: depth bits are 0, 16 or 24".
  auto fail = [&](const std::string& where, const std::string& what) -> std::shared_ptr<RenderTexture> {
    error = file + ": " + where + ": " + what;
    return nullptr;
  };
  // The loop below asks the iterator for its key, which JSON arrays and plain values do not have,
  // so they must leave here. An empty object passes and gives the defaults.
  if (!j.is_object()) return fail("/", "a render texture file holds an object");
  int w = 256, h = 256, depth = 24;
  TextureFormat format = TextureFormat::RGBA8;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (k == "width" || k == "height" || k == "depth") {
      // Tested before get<int>(), which throws on a string and would quietly cut a fraction off.
      // 256.0 is refused too, because it is stored as a floating-point number.
      if (!it->is_number_integer()) return fail("/" + k, "expected an integer");
      const int v = it->get<int>();
      if (k == "depth") {
        if (v != 0 && v != 16 && v != 24) return fail("/depth", "depth bits are 0, 16 or 24");
        depth = v;
      } else {
        // Both ends are included: 1 and 8192 pass, 0 and 8193 fail. Zero is valid for depth but
        // not for a side.
        if (v < 1 || v > 8192) return fail("/" + k, "expected 1 to 8192 pixels");
        (k == "width" ? w : h) = v;
      }
    } else if (k == "format") {
      // The type is tested first because get<std::string>() throws on other types. Names match
      // exactly, so "rgba8" is refused.
      const std::string f = it->is_string() ? it->get<std::string>() : "";
      if (f == "RGBA8") format = TextureFormat::RGBA8;
      else if (f == "RGBAHalf") format = TextureFormat::RGBAHalf;
      else return fail("/format", "expected \"RGBA8\" or \"RGBAHalf\"");
    } else {
      // Unknown keys fail instead of being skipped; otherwise a misspelt "heigth" would silently
      // leave the height at 256.
      return fail("/" + k, "unknown key (width, height, depth, format)");
    }
  }
  // Reached once the whole object has been checked, so a rejected file creates no texture.
  return RenderTexture::create(w, h, depth, format);
}

}  // namespace

void registerRenderTypes() {
  // The flag is set before the work starts, so a nested call returns as well. It is a plain bool
  // without a lock, so calls must not overlap on different threads.
  static bool done = false;
  if (done) return;
  done = true;

  // The strings are separate from the member names: renaming a member leaves its string valid,
  // while changing a string changes the name by which the field is looked up.
  registerComponent<Camera>("Camera")
      .field("fieldOfView", &Camera::fieldOfView)
      .field("nearClipPlane", &Camera::nearClipPlane)
      .field("farClipPlane", &Camera::farClipPlane)
      .field("orthographic", &Camera::orthographic)
      .field("orthographicSize", &Camera::orthographicSize)
      .field("aspect", &Camera::aspect)
      .field("rect", &Camera::rect)
      .field("depth", &Camera::depth)
      .field("clearFlags", &Camera::clearFlags)
      .field("backgroundColor", &Camera::backgroundColor)
      .field("cullingMask", &Camera::cullingMask)
      .field("targetTexture", &Camera::targetTexture)
      .field("hdr", &Camera::hdr);
  registerComponent<MeshFilter>("MeshFilter")
      .field("generator", &MeshFilter::generator)
      .field("model", &MeshFilter::model)
      .field("size", &MeshFilter::size)
      .field("segments", &MeshFilter::segments)
      .field("variant", &MeshFilter::variant)
      .field("lanes", &MeshFilter::lanes)
      .field("seed", &MeshFilter::seed)
      .field("lodScreenSize", &MeshFilter::lodScreenSize)
      .field("outlineScreenSize", &MeshFilter::outlineScreenSize)
      .field("carriedParts", &MeshFilter::carriedParts)
      .field("carriedPartSlot", &MeshFilter::carriedPartSlot)
      .field("carryScreenSize", &MeshFilter::carryScreenSize);
  registerComponent<MeshRenderer>("MeshRenderer")
      .field("materials", &MeshRenderer::materials)
      .field("castShadows", &MeshRenderer::castShadows)
      .field("receiveShadows", &MeshRenderer::receiveShadows);
  // No fields are listed, so the type can be found by name but offers nothing to set.
  registerComponent<StaticBatch>("StaticBatch");
  registerComponent<Light>("Light")
      .field("type", &Light::type)
      .field("color", &Light::color)
      .field("intensity", &Light::intensity)
      .field("shadows", &Light::shadows)
      .field("shadowStrength", &Light::shadowStrength)
      .field("shadowBias", &Light::shadowBias);
  registerComponent<RenderSettings>("RenderSettings")
      .field("ambientSkyColor", &RenderSettings::ambientSkyColor)
      .field("ambientGroundColor", &RenderSettings::ambientGroundColor)
      .field("ambientIntensity", &RenderSettings::ambientIntensity)
      .field("fog", &RenderSettings::fog)
      .field("fogColor", &RenderSettings::fogColor)
      .field("fogStart", &RenderSettings::fogStart)
      .field("fogEnd", &RenderSettings::fogEnd)
      .field("skyTopColor", &RenderSettings::skyTopColor)
      .field("skyHorizonColor", &RenderSettings::skyHorizonColor)
      .field("skyGroundColor", &RenderSettings::skyGroundColor)
      .field("sunSize", &RenderSettings::sunSize);
  registerComponent<ParticleSystem>("ParticleSystem")
      .field("playOnAwake", &ParticleSystem::playOnAwake)
      .field("looping", &ParticleSystem::looping)
      .field("duration", &ParticleSystem::duration)
      .field("emissionRate", &ParticleSystem::emissionRate)
      .field("maxParticles", &ParticleSystem::maxParticles)
      .field("lifetime", &ParticleSystem::lifetime)
      .field("startSpeed", &ParticleSystem::startSpeed)
      .field("spreadAngle", &ParticleSystem::spreadAngle)
      .field("shapeRadius", &ParticleSystem::shapeRadius)
      .field("gravity", &ParticleSystem::gravity)
      .field("startSize", &ParticleSystem::startSize)
      .field("endSize", &ParticleSystem::endSize)
      .field("startColor", &ParticleSystem::startColor)
      .field("endColor", &ParticleSystem::endColor)
      .field("additive", &ParticleSystem::additive)
      .field("worldSpace", &ParticleSystem::worldSpace)
      .field("stretch", &ParticleSystem::stretch)
      .field("material", &ParticleSystem::material);

  Resources::addLoader<Shader>(".shader", loadShaderFile);
  Resources::addLoader<Material>(".mat", loadMaterialFile);
  // Registered for the base type Texture, hence the cast of the returned pointer; a null result
  // stays null through it. The lambda also drops the second string, which loadTextureFile does not
  // take.
  Resources::addLoader<Texture>(".png", [](const std::string& file, const std::string&, std::string& error) {
    return std::static_pointer_cast<Texture>(loadTextureFile(file, error));
  });
  // Registered under RenderTexture itself, not under Texture as the .png loader is.
  Resources::addLoader<RenderTexture>(".rendertexture", loadRenderTextureFile);
  Resources::addLoader<Mesh>(".gltf", [](const std::string& file, const std::string&, std::string& error) {
    return loadGltfMesh(file, error);
  });
}

}  // namespace nm
