#pragma once
// One mesh drawn in place of several: a car's outline with its wheels inside it, so that a car
// seen tiny costs the draws of its body alone.
#include <memory>
#include <span>
#include <vector>

#include "platform/core/math.h"

namespace nm {

class Mesh;

struct MeshPart {
  std::shared_ptr<Mesh> mesh;
  Mat4 place{1};  // from the part's space into the base's
  // By the part's sub-mesh: multiplied into the colours of its vertices (a vertex that two
  // sub-meshes share takes the later one's). Empty, or past the last: white.
  std::vector<Color> tints;
};

// `base` with every part's triangles carried into its space by the part's place (normals
// turned likewise) and added to the end of its sub-mesh `slot` (the last one where `slot` is
// past it). Every other sub-mesh keeps its triangles in their order. Vertices a source leaves
// without uvs or colours get zeros and white, as they would have drawn, then the part's tints.
std::shared_ptr<Mesh> meshWithParts(const Mesh& base, std::span<const MeshPart> parts, size_t slot);

// The same, shared: every caller with the same base, parts, places, tints and slot (each traffic car of
// a kind) gets one mesh, built and uploaded once, while any of them holds it. Finding one already
// built allocates nothing. Main thread.
std::shared_ptr<Mesh> sharedMeshWithParts(const std::shared_ptr<Mesh>& base, std::span<const MeshPart> parts,
                                          size_t slot);

}  // namespace nm
