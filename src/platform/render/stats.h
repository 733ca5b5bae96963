#pragma once
// Counters of the last rendered frame, for the developer overlay and the benchmarks.
#include <cstdint>

namespace nm {

struct RenderStats {
  int drawCalls = 0;
  int64_t triangles = 0;
  int camerasRendered = 0;
  int shadowCasters = 0;
  // Draw calls by pass: the sun's shadow map, the cameras' views (sky, particles and image
  // effects included), the overlays (UI, immediate GUI, developer overlay).
  int shadowDraws = 0;
  int viewDraws = 0;
  int overlayDraws = 0;
  // Triangles by the same passes.
  int64_t shadowTriangles = 0;
  int64_t viewTriangles = 0;
  int64_t overlayTriangles = 0;
  double cpuFrameMs = 0;   // time spent in the render step on the main thread
  // Time until the GPU had finished the frame (measured only while measureGpu is set, since it
  // waits for the GPU); -1 when not measured.
  double gpuFrameMs = -1;
};

}  // namespace nm
