#pragma once
// What the graphics device can do, queried from the current GL context (never assumed).
#include <string>

namespace nm {

struct DeviceCaps {
  // 30 for OpenGL ES 3.0, 31 for 3.1, 32 for 3.2 (the shader level that content checks).
  int shaderLevel = 0;
  bool renderTextures = false;     // RGBA8 colour targets with a depth buffer
  bool halfFloatTargets = false;   // RGBA16F colour targets that are framebuffer-complete
  bool floatTargets = false;       // RGBA32F colour targets
  bool timerQueries = false;       // GPU frame time can be measured
  int maxTextureSize = 0;
  int maxCubeMapSize = 0;
  std::string renderer;
  std::string version;
};

// Probes once per context (call with the context current); later calls answer the cached probe.
const DeviceCaps& deviceCaps();
// Forgets the probe (a new context was made current).
void resetDeviceCaps();
// Counts the contexts made current through resetDeviceCaps: GL objects cached in statics belong
// to the generation they were made in and must be made again in a later one.
unsigned contextGeneration();
// Tests replace the answers (a device without half-float targets); nullptr restores the probe.
void overrideDeviceCaps(const DeviceCaps* caps);

}  // namespace nm
