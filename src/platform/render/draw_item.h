#pragma once
// One sub-mesh of one renderer, or one run of a static batch's group, queued for a camera view.
#include <cstdint>

namespace nm {

class Material;
class Mesh;
class MeshRenderer;
class Shader;
class StaticBatch;

struct DrawItem {
  MeshRenderer* renderer;  // nullptr for a batch's run
  Mesh* mesh;
  Material* material;
  const Shader* shader;
  uint32_t firstIndex;
  uint32_t indexCount;
  int queue;
  float distance;  // from the camera to the bounds' centre, metres
  float nearest;   // from the camera to the bounds' sphere (0 inside it), metres
  float group;     // the least `nearest` of the view's items with this material
  bool plainMainTex; // draws with the shader's variant that skips a white "_MainTex"
  StaticBatch* batch = nullptr;  // the batch whose group `batchGroup` this run draws
  uint32_t batchGroup = 0;
};

}  // namespace nm
