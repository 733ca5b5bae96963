/*
 * Turns a mesh's separate vertex arrays into one interleaved GPU buffer and binds it for drawing.
 * The upload is lazy: bind() checks, packs and uploads a mesh marked dirty, and otherwise only
 * binds its vertex array. The stride, the packing order and the attribute offsets describe one
 * byte layout in three places and must change together. Uploading, binding and releasing need the
 * GL context current.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/render/gl.h"

namespace nm {

// Gives the axis-aligned box around the transformed box without visiting its eight corners: each
// new extent sums the old ones times the absolute matrix entries of that row (m[j][i] is column j,
// row i). Extents (2, 1, 0) turned 90 degrees about z become (1, 2, 0). The matrix must be affine,
// as there is no divide by w.
Bounds transformBounds(const Bounds& b, const Mat4& m) {
  const Vec3 c = Vec3(m * Vec4(b.center, 1));
  Vec3 e(0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) e[i] += std::abs(m[j][i]) * b.extents[j];
  return {c, e};
}

namespace {

template <class T>
void put(std::vector<unsigned char>& out, const T& v) {
  // Copies raw bytes, so T must be trivially copyable; memcpy also spares the target any alignment
  // need.
  const size_t at = out.size();
  out.resize(at + sizeof(T));
  std::memcpy(out.data() + at, &v, sizeof(T));
}

// No normal stays none (a glow that faces the camera from all round).
std::array<int16_t, 4> packNormal(Vec3 n) {
  const float l = glm::length(n);
  n = l > 1e-12f ? n / l : Vec3(0);
  // The fourth number stays 0 and pads the normal to 8 bytes, which keeps the uv after it on a
  // 4-byte boundary. A component of 0.5 is stored as 16384.
  std::array<int16_t, 4> out{0, 0, 0, 0};
  for (int i = 0; i < 3; ++i) out[i] = static_cast<int16_t>(std::lround(std::clamp(n[i], -1.0f, 1.0f) * 32767.0f));
  return out;
}

}  // namespace

// Position 12, normal 8 and uv 8 bytes make 28; a colour of four floats adds 16.
uint32_t packedVertexStride(bool coloured) { return coloured ? 44 : 28; }

void packVertex(std::vector<unsigned char>& out, const Vec3& position, const Vec3& normal, const Vec2& uv,
                const Color* colour) {
  put(out, position);
  put(out, packNormal(normal));
  put(out, uv);
  if (colour) put(out, *colour);
}

// Call with the target vertex array and vertex buffer bound: each attribute pointer records the
// buffer bound at that moment.
void setPackedVertexLayout(bool coloured) {
  const auto stride = static_cast<GLsizei>(packedVertexStride(coloured));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  // Normalised, so the shader reads 32767 as 1.
  glVertexAttribPointer(1, 4, GL_SHORT, GL_TRUE, stride, reinterpret_cast<void*>(12));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(20));
  if (coloured) {
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(28));
  } else {
    // The constant is the context's, not the vertex array's: white here, and the UI's draw
    // leaves it white again.
    glDisableVertexAttribArray(3);
    glVertexAttrib4f(3, 1, 1, 1, 1);
  }
}

// True for an empty list too, so a mesh without colours gets the short layout. The comparison is
// exact: 0.999 makes a mesh coloured.
bool allWhite(const std::vector<Color>& colors) {
  return std::all_of(colors.begin(), colors.end(),
                     [](const Color& c) { return c.r == 1 && c.g == 1 && c.b == 1 && c.a == 1; });
}

Mesh::~Mesh() { releaseGpu(); }

void Mesh::releaseGpu() {
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (ibo_) glDeleteBuffers(1, &ibo_);
  vao_ = vbo_ = ibo_ = 0;
  // The next bind() then creates the objects again and uploads from the arrays kept in memory.
  dirty_ = true;
}

void Mesh::recalculateNormals() {
  normals.assign(positions.size(), Vec3(0));
  // Written as i + 2 < size because size - 2 would wrap round for a list of fewer than two
  // indices.
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
    // Clockwise triangles seen from the front in our left-handed frame: (b - a) x (c - a) points
    // out of the front face.
    const Vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    // The cross product's length is twice the triangle's area, so larger triangles weigh more in a
    // shared vertex's normal.
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (auto& n : normals) {
    const float l = glm::length(n);
    // A vertex that no triangle with area uses gets straight up.
    n = l > 1e-12f ? n / l : Vec3(0, 1, 0);
  }
  dirty_ = true;
}

const Bounds& Mesh::bounds() const {
  if (boundsDirty_) {
    boundsDirty_ = false;
    if (positions.empty()) {
      bounds_ = {};
    } else {
      // Starting from a real vertex keeps the origin out of the box of a mesh that lies away from
      // it.
      Vec3 lo = positions[0], hi = positions[0];
      for (const auto& p : positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
      }
      bounds_ = {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
    }
  }
  return bounds_;
}

SubMesh Mesh::subMesh(size_t i) const {
  // Without sub-meshes, any index means the whole triangle list; with them, an index past the end
  // gives a default SubMesh.
  if (subMeshes.empty()) return {0, static_cast<uint32_t>(indices.size())};
  return i < subMeshes.size() ? subMeshes[i] : SubMesh{};
}

// Answers the first fault found, or an empty string. Normals, uvs and colours may each be absent,
// but not of a different length than the positions.
std::string Mesh::validate() const {
  const size_t n = positions.size();
  if (!normals.empty() && normals.size() != n) return "the mesh has " + std::to_string(normals.size()) +
                                                       " normals for " + std::to_string(n) + " positions";
  if (!uvs.empty() && uvs.size() != n) return "the mesh has " + std::to_string(uvs.size()) + " uvs for " +
                                              std::to_string(n) + " positions";
  if (!colors.empty() && colors.size() != n) return "the mesh has " + std::to_string(colors.size()) +
                                                    " colours for " + std::to_string(n) + " positions";
  if (indices.size() % 3 != 0) return "the triangle list has " + std::to_string(indices.size()) + " indices";
  for (uint32_t i : indices)
    if (i >= n) return "triangle index " + std::to_string(i) + " is past the " + std::to_string(n) + " vertices";
  for (const auto& s : subMeshes)
    if (s.firstIndex + s.indexCount > indices.size()) return "a sub-mesh runs past the triangle list";
  return {};
}

bool Mesh::bind() {
  if (dirty_) {
    // Cleared before the check, so a mesh found invalid is not checked again at every draw; valid_
    // keeps the refusal until it is marked dirty again.
    dirty_ = false;
    valid_ = validate().empty() && !indices.empty();
    if (!valid_) return false;
    if (normals.size() != positions.size()) recalculateNormals();
    // recalculateNormals() marks the mesh dirty; without this line the next bind() would upload it
    // all again.
    dirty_ = false;
    const bool coloured = !allWhite(colors);
    std::vector<unsigned char> data;
    data.reserve(positions.size() * packedVertexStride(coloured));
    for (size_t i = 0; i < positions.size(); ++i) {
      const Color c = i < colors.size() ? colors[i] : Color{1, 1, 1, 1};
      packVertex(data, positions[i], normals[i], i < uvs.size() ? uvs[i] : Vec2(0), coloured ? &c : nullptr);
    }
    if (!vao_) {
      glGenVertexArrays(1, &vao_);
      glGenBuffers(1, &vbo_);
      glGenBuffers(1, &ibo_);
    }
    // The vertex array is bound first because it records the index buffer binding, which is why
    // later calls need to bind only the vertex array.
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size()), data.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(),
                 GL_STATIC_DRAW);
    setPackedVertexLayout(coloured);
    return true;
  }
  if (!valid_) return false;
  glBindVertexArray(vao_);
  return true;
}

}  // namespace nm
