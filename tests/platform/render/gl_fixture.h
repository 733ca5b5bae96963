#pragma once
// One offscreen GL context (Mesa's software renderer, ES capped at 3.0) for the whole test
// program, and an engine with a render system per test.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/gl_context.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_system.h"
#include "platform/render/texture.h"

namespace nm::test {

// The shared context, or nullptr (with the reason) when no EGL display can be made at all.
GlContext* sharedContext(std::string* why = nullptr);

struct Rgba {
  int r, g, b, a;
};
// The final frame's pixel at (x, y), origin bottom left.
Rgba framePixel(int x, int y);
Rgba texturePixel(const RenderTexture& t, int x, int y);
// Reads a half-float target's pixel as floats.
Vec4 textureValue(const RenderTexture& t, int x, int y);
bool near(Rgba p, Rgba want, int tolerance = 12);

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A camera looking along +z from (0, 0, -5) with a solid background.
  Camera& addCamera(const std::string& name = "Camera", Color background = {0, 0, 1, 1});
  // A unit box with an unlit material of this colour at a position.
  MeshRenderer& addBox(const std::string& name, Vec3 position, Color color, int layer = 0);
  std::shared_ptr<Material> unlit(Color c);
  // A material that samples `cube` in the world direction set as its "_Dir" vector; blit it
  // into a small target and read the pixel back to see what a direction sees.
  std::shared_ptr<Material> cubeProbe(std::shared_ptr<CubeRenderTexture> cube);
  void renderFrame() { engine_->frame(1.0 / 60); }

  std::unique_ptr<Engine> engine_;
  RenderSystem* render_ = nullptr;
  GlContext* gl_ = nullptr;
};

}  // namespace nm::test
