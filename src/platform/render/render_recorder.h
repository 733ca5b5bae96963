#pragma once
// A recording twin of the render device for tests and tools: while a recorder is active, every
// full-screen pass, camera render and cube-face render is written down with its sizes, the
// material's shader and pass, and a copy of the material's properties at that moment. In
// RecordOnly mode nothing reaches the GPU (render textures are still made for real, so a GL
// context is needed), which keeps checks of pass chains at full HD cheap. Main thread.
#include <string>
#include <vector>

#include "platform/render/material.h"

namespace nm {

class Camera;
class Texture;

struct RenderEvent {
  enum Kind { Blit, CameraRender, CubeRender };
  Kind kind = Blit;
  // Blit: the material's shader name ("" for a plain copy) and pass.
  std::string shader;
  int pass = 0;
  const Texture* source = nullptr;       // nullptr: drawn without a source
  const Texture* destination = nullptr;  // nullptr: the chain's output or the final frame
  int sourceWidth = 0, sourceHeight = 0;
  int destinationWidth = 0, destinationHeight = 0;
  PropertyMap properties;                // the material's own values when the pass was drawn
  // Camera and cube renders: the camera's object name and, for cubes, the faces asked for.
  std::string camera;
  int faceMask = 0;

  // A property recorded with the pass (nullptr when the material had none of that name).
  const MaterialValue* property(const std::string& name) const;
};

class RenderRecorder {
 public:
  enum class Mode { RecordOnly, RecordAndDraw };
  explicit RenderRecorder(Mode mode = Mode::RecordOnly);
  ~RenderRecorder();
  RenderRecorder(const RenderRecorder&) = delete;
  RenderRecorder& operator=(const RenderRecorder&) = delete;

  const std::vector<RenderEvent>& events() const { return events_; }
  void clear() { events_.clear(); }
  // Only the blits, in order.
  std::vector<const RenderEvent*> blits() const;

  // ---- Hooks for the device (nullptr / false when no recorder is active)
  static RenderRecorder* active();
  // Each answers whether the real work should still be done.
  static bool recordBlit(const Texture* source, const Texture* destination, const Material* material, int pass);
  static bool recordCamera(const Camera& camera, const Texture* target);
  static bool recordCube(const Camera& camera, const Texture& cube, int faceMask);

 private:
  Mode mode_;
  RenderRecorder* previous_;
  std::vector<RenderEvent> events_;
};

}  // namespace nm
