#pragma once
// Run-time meshes: positions, normals, texture coordinates, colours and triangles, split into
// sub-meshes (one per material of the renderer that draws it). Edit the arrays, then call
// markChanged(); the GPU copy is refreshed at the next draw. Main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace nm {

struct Bounds {
  Vec3 center{0};
  Vec3 extents{0};  // half sizes
};

// The axis-aligned box around `b` carried by the matrix `m`.
Bounds transformBounds(const Bounds& b, const Mat4& m);

struct SubMesh {
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

class Mesh {
 public:
  Mesh() = default;
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;   // empty: computed by recalculateNormals() at upload
  std::vector<Vec2> uvs;       // empty: zeros
  std::vector<Color> colors;   // empty: white
  std::vector<uint32_t> indices;
  // Empty: one sub-mesh spanning every index.
  std::vector<SubMesh> subMeshes;

  void markChanged() { dirty_ = true; boundsDirty_ = true; }
  // Smooth normals from the triangles (area weighted).
  void recalculateNormals();
  const Bounds& bounds() const;
  size_t subMeshCount() const { return subMeshes.empty() ? 1 : subMeshes.size(); }
  SubMesh subMesh(size_t i) const;
  size_t triangleCount() const { return indices.size() / 3; }
  // Checks that every index names a vertex and the optional arrays match the positions. Answers
  // an error text, empty when fine.
  std::string validate() const;

  // Renderer use: uploads if needed and binds the vertex array; answers false for an empty or
  // invalid mesh.
  bool bind();
  void releaseGpu();

 private:
  unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
  bool dirty_ = true;
  mutable bool boundsDirty_ = true;
  mutable Bounds bounds_;
  bool valid_ = false;
};

// How meshes and static batches lay a vertex out in the GPU's buffer: its position (three
// floats), its normal's direction (four signed normalized shorts, the fourth 0: 16 bits keep the
// light as floats would, to the level), its texture coordinates (two floats: roads run them into
// the hundreds) and, only when some vertex is not white, its colour (four floats: tints run past
// white). 28 bytes a vertex, 44 with colours; without them the colour attribute reads its
// constant, white.
uint32_t packedVertexStride(bool coloured);
// Appends one vertex so laid out (`colour` nullptr: none).
void packVertex(std::vector<unsigned char>& out, const Vec3& position, const Vec3& normal, const Vec2& uv,
                const Color* colour);
// Points the bound vertex array's attributes at the bound buffer so laid out.
void setPackedVertexLayout(bool coloured);
bool allWhite(const std::vector<Color>& colors);

// Loads the first scene (or first mesh) of a glTF 2.0 file (.gltf with its buffers, or .glb):
// every primitive's triangles, positions, normals, first uv set and colours, with node
// transforms applied; one sub-mesh per glTF material. Answers nullptr with `error` set.
std::shared_ptr<Mesh> loadGltfMesh(const std::string& file, std::string& error);

}  // namespace nm
