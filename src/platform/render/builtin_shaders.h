#pragma once
// Shaders the renderer itself needs (shadow depth, sky, copy, particles, the fallback surface,
// immediate quads) and the GLSL includes that content shaders share ("transform.glsl",
// "lighting.glsl"). Compiled on first use for the current context.
#include <memory>
#include <string>

namespace nm {

class Shader;

enum class BuiltinShader { ShadowDepth, Sky, Copy, Particle, Fallback, Unlit, Count };

std::shared_ptr<Shader> builtinShader(BuiltinShader which);
// The text of a shared include, or nullptr when there is no built-in of that name.
const char* builtinInclude(const std::string& name);
void releaseBuiltinShaders();

}  // namespace nm
