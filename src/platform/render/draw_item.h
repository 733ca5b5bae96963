#pragma once
// One sub-mesh of one renderer, queued for a camera view.
#include <cstdint>

namespace nm {

class Material;
class Mesh;
class MeshRenderer;
class Shader;

struct DrawItem {
  MeshRenderer* renderer;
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
};

}  // namespace nm
