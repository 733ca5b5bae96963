// glTF 2.0 models through tinygltf (the Debian package builds the library; we only declare it).
#include <tiny_gltf.h>

#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/render/mesh.h"

namespace nm {

namespace {

// Where element i of an accessor starts, or nullptr when the accessor, its buffer view or its
// buffer index is out of range, or the element (`bytes` long) lies outside the buffer. The
// offsets come from the file: every sum is checked against the buffer size before it is formed.
const unsigned char* element(const tinygltf::Model& m, const tinygltf::Accessor& a, size_t i, size_t bytes,
                             size_t packed) {
  if (a.bufferView < 0 || a.bufferView >= static_cast<int>(m.bufferViews.size())) return nullptr;
  const auto& view = m.bufferViews[static_cast<size_t>(a.bufferView)];
  if (view.buffer < 0 || view.buffer >= static_cast<int>(m.buffers.size())) return nullptr;
  const auto& buf = m.buffers[static_cast<size_t>(view.buffer)];
  const size_t size = buf.data.size();
  // A stride of 0 means the elements are tightly packed, so the caller's packed size is the step
  // from one to the next.
  const size_t stride = view.byteStride ? view.byteStride : packed;
  if (view.byteOffset > size || a.byteOffset > size - view.byteOffset) return nullptr;
  const size_t start = view.byteOffset + a.byteOffset;
  // Dividing keeps i * stride from overflowing. With size 100, start 40 and stride 12 the quotient
  // is 5, so i = 5 passes with at = 100, and the check on bytes below then rejects it because no
  // bytes are left.
  if (stride != 0 && i > (size - start) / stride) return nullptr;
  const size_t at = start + i * stride;
  if (bytes > size - at) return nullptr;
  return buf.data.data() + at;
}

// Reads accessor element i as up to 4 floats (normalised integers scaled to 0..1).
bool readFloats(const tinygltf::Model& m, const tinygltf::Accessor& a, size_t i, float* out, int comps) {
  const int n = tinygltf::GetNumComponentsInType(a.type);
  const int size = tinygltf::GetComponentSizeInBytes(a.componentType);
  if (n <= 0 || size <= 0) return false;
  const unsigned char* p = element(m, a, i, static_cast<size_t>(n * size), static_cast<size_t>(n * size));
  if (!p) return false;
  // Components the accessor lacks are filled in, 0 for the first three and 1 for the fourth, so an
  // RGB colour read with comps 4 gets alpha 1.
  for (int c = 0; c < comps; ++c) {
    if (c >= n) {
      out[c] = c == 3 ? 1.0f : 0.0f;
      continue;
    }
    switch (a.componentType) {
      // Copied bytewise because the file's offsets need not be aligned for a float.
      case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&out[c], p + 4 * c, 4); break;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: out[c] = p[c] / 255.0f; break;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t v;
        std::memcpy(&v, p + 2 * c, 2);
        out[c] = v / 65535.0f;
        break;
      }
      default: return false;
    }
    // NaN or infinity fails the element; out may already hold the components read before it.
    if (!std::isfinite(out[c])) return false;
  }
  return true;
}

// Widens an 8, 16 or 32-bit unsigned index to 32 bits, bounded by element() as in readFloats;
// other component types fail.
bool readIndex(const tinygltf::Model& m, const tinygltf::Accessor& a, size_t i, uint32_t& out) {
  const int size = tinygltf::GetComponentSizeInBytes(a.componentType);
  if (size <= 0) return false;
  const unsigned char* p = element(m, a, i, static_cast<size_t>(size), static_cast<size_t>(size));
  if (!p) return false;
  switch (a.componentType) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: out = *p; break;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      out = v;
      break;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: std::memcpy(&out, p, 4); break;
    default: return false;
  }
  return true;
}

// A 16-number matrix takes precedence over translation, rotation and scale. glTF and glm both
// store columns first, so the numbers are copied in order; parts the node leaves out stay
// identity.
Mat4 nodeMatrix(const tinygltf::Node& n) {
  if (n.matrix.size() == 16) {
    Mat4 m;
    for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(n.matrix[i]);
    return m;
  }
  Mat4 t(1), r(1), s(1);
  if (n.translation.size() == 3) t[3] = Vec4(n.translation[0], n.translation[1], n.translation[2], 1);
  // glTF stores a quaternion as x, y, z, w, while the constructor takes w first.
  if (n.rotation.size() == 4)
    r = glm::mat4_cast(Quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                            static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2])));
  if (n.scale.size() == 3) s = glm::scale(Mat4(1), Vec3(n.scale[0], n.scale[1], n.scale[2]));
  // Scale acts first and translation last: with scale 2 and translation 5 on x, a vertex at 1
  // lands at 7, not 12.
  return t * r * s;
}

// Walks the nodes and appends their vertices straight to the mesh, while triangle indices wait in
// groups until loadGltfMesh lays them out. It refers to the model and mesh without owning them, so
// both must outlive it. When a method returns false, error says why and the mesh is left half
// filled.
struct Builder {
  const tinygltf::Model& model;
  // Triangles per glTF material (-1: none), gathered then laid out as sub-meshes.
  std::vector<std::pair<int, std::vector<uint32_t>>> groups;
  Mesh& mesh;
  std::string error;

  // Finds or adds the list for a material, keeping groups in order of first use. The reference
  // points into the groups vector, so a later call that adds a group can invalidate it.
  std::vector<uint32_t>& group(int material) {
    for (auto& g : groups)
      if (g.first == material) return g.second;
    groups.push_back({material, {}});
    return groups.back().second;
  }

  // Appends a transformed copy of the mesh's triangles. A mesh used by two nodes is added twice,
  // once with each node's world matrix.
  bool addMesh(const tinygltf::Mesh& gm, const Mat4& world) {
    // glTF is right-handed with +z toward the viewer; ours is left-handed with +z forward:
    // mirror z, and reverse the winding so that front faces stay front.
    const Mat4 flip = glm::scale(Mat4(1), Vec3(1, 1, -1));
    // The flip stands on the left so that node transforms are worked out in glTF space first: a
    // world position (1, 2, 3) becomes (1, 2, -3).
    const Mat4 m = flip * world;
    // The inverse transpose keeps normals perpendicular to their surface under uneven scale; built
    // from m, it includes the mirroring.
    const glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
    for (const auto& prim : gm.primitives) {
      // A mode of -1 is taken as triangles; strips, fans, lines and points are skipped without an
      // error.
      if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) continue;
      auto accessor = [&](int index) -> const tinygltf::Accessor* {
        return index >= 0 && index < static_cast<int>(model.accessors.size()) ? &model.accessors[static_cast<size_t>(index)]
                                                                                 : nullptr;
      };
      auto pos = prim.attributes.find("POSITION");
      if (pos == prim.attributes.end()) continue;
      const tinygltf::Accessor* position = accessor(pos->second);
      if (!position) return error = "a POSITION attribute names no accessor", false;
      const auto& pa = *position;
      // Every element must lie inside the buffer: checking the last one first keeps a huge count
      // from filling memory.
      float probe[4];
      if (pa.count > 0 && !readFloats(model, pa, pa.count - 1, probe, 3))
        return error = "a position lies outside its buffer", false;
      // Indices are 32-bit and count from the start of the whole mesh, so base plus a local index
      // has to fit.
      if (mesh.positions.size() + pa.count > UINT32_MAX) return error = "too many vertices", false;
      // Shifts this primitive's indices past the vertices already stored: after 24 vertices, its
      // index 0 becomes 24.
      const uint32_t base = static_cast<uint32_t>(mesh.positions.size());
      // Tells a broken attribute from an absent one: attr returns nullptr for both, but records
      // the name when the accessor index is bad.
      std::string missing;
      auto attr = [&](const char* name) -> const tinygltf::Accessor* {
        auto it = prim.attributes.find(name);
        if (it == prim.attributes.end()) return nullptr;
        const tinygltf::Accessor* a = accessor(it->second);
        if (!a) missing = name;
        return a;
      };
      const auto* na = attr("NORMAL");
      const auto* ta = attr("TEXCOORD_0");
      const auto* ca = attr("COLOR_0");
      if (!missing.empty()) return error = "a " + missing + " attribute names no accessor", false;
      for (size_t i = 0; i < pa.count; ++i) {
        // The starting values serve primitives without the attribute: a normal along +y, uv 0 and
        // opaque white.
        float p[4], n[4] = {0, 1, 0, 0}, t[4] = {0, 0, 0, 0}, c[4] = {1, 1, 1, 1};
        if (!readFloats(model, pa, i, p, 3)) return error = "a position lies outside its buffer", false;
        // The results of these optional reads are ignored, so an unreadable normal, uv or colour
        // does not fail the load.
        if (na) readFloats(model, *na, i, n, 3);
        if (ta) readFloats(model, *ta, i, t, 2);
        if (ca) readFloats(model, *ca, i, c, 4);
        mesh.positions.push_back(Vec3(m * Vec4(p[0], p[1], p[2], 1)));
        mesh.normals.push_back(glm::normalize(nm * Vec3(n[0], n[1], n[2])));
        // Turns v upside down, since glTF counts it from the top of the image: 0.25 becomes 0.75.
        mesh.uvs.push_back({t[0], 1.0f - t[1]});
        mesh.colors.push_back({c[0], c[1], c[2], c[3]});
      }
      auto& out = group(prim.material);
      if (prim.indices >= 0) {
        const tinygltf::Accessor* indices = accessor(prim.indices);
        if (!indices) return error = "a primitive's indices name no accessor", false;
        const auto& ia = *indices;
        uint32_t last;
        if (ia.count > 0 && !readIndex(model, ia, ia.count - 1, last)) return error = "an index lies outside its buffer", false;
        // One or two indices left over at the end are dropped: a count of 7 gives two triangles.
        for (size_t i = 0; i + 2 < ia.count; i += 3) {
          uint32_t a, b, c;
          if (!readIndex(model, ia, i, a) || !readIndex(model, ia, i + 1, b) || !readIndex(model, ia, i + 2, c))
            return error = "an index lies outside its buffer", false;
          // An index names a vertex of its own primitive.
          if (a >= pa.count || b >= pa.count || c >= pa.count)
            return error = "an index is past its primitive's " + std::to_string(pa.count) + " vertices", false;
          // Swapping the last two corners reverses the winding to match the mirrored z: 0, 1, 2
          // with base 24 is stored as 24, 26, 25.
          out.insert(out.end(), {base + a, base + c, base + b});
        }
      } else {
        // Without indices, each run of three vertices is a triangle, with the same swap.
        for (uint32_t i = 0; i + 2 < pa.count; i += 3) out.insert(out.end(), {base + i, base + i + 2, base + i + 1});
      }
    }
    return true;
  }

  // A bad node index or a depth past 64 counts as success and adds nothing; the limit ends the
  // descent when nodes name each other in a loop.
  bool addNode(int index, const Mat4& parent, int depth) {
    if (index < 0 || index >= static_cast<int>(model.nodes.size()) || depth > 64) return true;
    const auto& n = model.nodes[index];
    const Mat4 world = parent * nodeMatrix(n);
    // A node without a mesh still hands its transform down to its children.
    if (n.mesh >= 0 && n.mesh < static_cast<int>(model.meshes.size()))
      if (!addMesh(model.meshes[n.mesh], world)) return false;
    for (int c : n.children)
      if (!addNode(c, world, depth + 1)) return false;
    return true;
  }
};

}  // namespace

// Returns nullptr with error set on failure, including when the finished mesh does not pass
// validate().
std::shared_ptr<Mesh> loadGltfMesh(const std::string& file, std::string& error) {
  tinygltf::TinyGLTF loader;
  tinygltf::Model model;
  std::string err, warn;
  const bool binary = file.size() > 4 && file.compare(file.size() - 4, 4, ".glb") == 0;
  const bool ok = binary ? loader.LoadBinaryFromFile(&model, &err, &warn, file)
                         : loader.LoadASCIIFromFile(&model, &err, &warn, file);
  if (!ok) {
    error = file + ": not a readable glTF 2.0 file" + (err.empty() ? "" : " (" + err + ")");
    return nullptr;
  }
  auto mesh = std::make_shared<Mesh>();
  mesh->name = file;
  Builder b{model, {}, *mesh, {}};
  bool built = true;
  if (!model.scenes.empty()) {
    // With no valid default scene, the first one is used.
    const int index = model.defaultScene >= 0 && model.defaultScene < static_cast<int>(model.scenes.size()) ? model.defaultScene : 0;
    const auto& scene = model.scenes[static_cast<size_t>(index)];
    // Once a node fails, the && skips the remaining ones, so b.error keeps the first failure.
    for (int n : scene.nodes) built = built && b.addNode(n, Mat4(1), 0);
  } else if (!model.meshes.empty()) {
    // A file without scenes places no nodes, so its first mesh is taken untransformed.
    built = b.addMesh(model.meshes[0], Mat4(1));
  }
  if (!built) {
    error = file + ": " + b.error;
    return nullptr;
  }
  for (auto& g : b.groups) {
    // The start is read before the indices are appended. Groups of 6 and 9 indices become
    // sub-meshes (0, 6) and (6, 9); the glTF material number is not kept, just the order.
    mesh->subMeshes.push_back({static_cast<uint32_t>(mesh->indices.size()), static_cast<uint32_t>(g.second.size())});
    mesh->indices.insert(mesh->indices.end(), g.second.begin(), g.second.end());
  }
  if (mesh->indices.empty()) {
    error = file + ": the model has no triangles";
    return nullptr;
  }
  if (std::string e = mesh->validate(); !e.empty()) {
    error = file + ": " + e;
    return nullptr;
  }
  return mesh;
}

}  // namespace nm
