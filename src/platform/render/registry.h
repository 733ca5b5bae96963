#pragma once
// The live render components (enabled, on active objects), for the render system. Components add
// themselves in their enable step and leave in their disable step. Main thread.
#include <algorithm>
#include <vector>

namespace nm {

class Camera;
class MeshRenderer;
class Light;
class RenderSettings;
class ParticleSystem;
class StaticBatch;

struct RenderRegistry {
  std::vector<Camera*> cameras;
  std::vector<MeshRenderer*> renderers;
  std::vector<Light*> lights;
  std::vector<RenderSettings*> settings;
  std::vector<ParticleSystem*> particles;
  std::vector<StaticBatch*> batches;  // built ones

  static RenderRegistry& get();

  template <class T>
  static void add(std::vector<T*>& v, T* p) {
    if (std::find(v.begin(), v.end(), p) == v.end()) v.push_back(p);
  }
  template <class T>
  static void remove(std::vector<T*>& v, T* p) {
    auto it = std::find(v.begin(), v.end(), p);
    if (it != v.end()) v.erase(it);
  }
};

}  // namespace nm
