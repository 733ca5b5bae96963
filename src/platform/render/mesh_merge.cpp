#include "platform/render/mesh_merge.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>

#include "platform/render/mesh.h"

namespace nm {

std::shared_ptr<Mesh> meshWithParts(const Mesh& base, std::span<const MeshPart> parts, size_t slot) {
  auto m = std::make_shared<Mesh>();
  m->name = base.name;
  slot = std::min(slot, base.subMeshCount() - 1);
  bool normals = !base.normals.empty(), uvs = !base.uvs.empty(), colors = !base.colors.empty();
  for (const MeshPart& p : parts) {
    normals = normals && !p.mesh->normals.empty();
    uvs = uvs || !p.mesh->uvs.empty();
    colors = colors || !p.mesh->colors.empty() || !allWhite(p.tints);
  }
  // Vertices: the base's, then each part's carried into place.
  auto addVertices = [&](const Mesh& src, const Mat4* place) {
    const size_t n = src.positions.size();
    const glm::mat3 turn = place ? glm::transpose(glm::inverse(glm::mat3(*place))) : glm::mat3(1);
    for (size_t i = 0; i < n; ++i) {
      m->positions.push_back(place ? Vec3(*place * Vec4(src.positions[i], 1)) : src.positions[i]);
      if (normals) m->normals.push_back(place ? glm::normalize(turn * src.normals[i]) : src.normals[i]);
      if (uvs) m->uvs.push_back(src.uvs.empty() ? Vec2(0) : src.uvs[i]);
      if (colors) m->colors.push_back(src.colors.empty() ? Color{1, 1, 1, 1} : src.colors[i]);
    }
  };
  addVertices(base, nullptr);
  std::vector<uint32_t> firstVertex;
  for (const MeshPart& p : parts) {
    firstVertex.push_back(static_cast<uint32_t>(m->positions.size()));
    addVertices(*p.mesh, &p.place);
    if (!colors) continue;
    for (size_t s = 0; s < std::min(p.tints.size(), p.mesh->subMeshCount()); ++s) {
      const SubMesh sm = p.mesh->subMesh(s);
      const Color t = p.tints[s];
      for (uint32_t k = sm.firstIndex; k < sm.firstIndex + sm.indexCount; ++k) {
        const uint32_t v = p.mesh->indices[k];
        const Color src = p.mesh->colors.empty() ? Color{1, 1, 1, 1} : p.mesh->colors[v];
        m->colors[firstVertex.back() + v] = {src.r * t.r, src.g * t.g, src.b * t.b, src.a * t.a};
      }
    }
  }
  // Triangles by sub-mesh, the parts' at the end of `slot`.
  for (size_t s = 0; s < base.subMeshCount(); ++s) {
    const SubMesh sm = base.subMesh(s);
    const uint32_t first = static_cast<uint32_t>(m->indices.size());
    m->indices.insert(m->indices.end(), base.indices.begin() + sm.firstIndex,
                      base.indices.begin() + sm.firstIndex + sm.indexCount);
    if (s == slot)
      for (size_t k = 0; k < parts.size(); ++k)
        for (uint32_t i : parts[k].mesh->indices) m->indices.push_back(firstVertex[k] + i);
    m->subMeshes.push_back({first, static_cast<uint32_t>(m->indices.size()) - first});
  }
  m->markChanged();
  return m;
}

namespace {

// A mesh answered for a base and parts, with the sources it was built from: a source gone means
// its address may now be another mesh's, so the entry no longer answers.
struct Built {
  std::weak_ptr<Mesh> mesh;
  std::vector<std::weak_ptr<Mesh>> sources;
  bool current() const {
    return !mesh.expired() &&
           std::none_of(sources.begin(), sources.end(), [](const auto& s) { return s.expired(); });
  }
};

std::map<std::vector<uint64_t>, Built>& builtMeshes() {
  static std::map<std::vector<uint64_t>, Built> built;
  return built;
}

}  // namespace

std::shared_ptr<Mesh> sharedMeshWithParts(const std::shared_ptr<Mesh>& base, std::span<const MeshPart> parts,
                                          size_t slot) {
  // The key holds the sources' addresses, their places and tints bit for bit (kept between
  // calls, so that a lookup reuses its room).
  static std::vector<uint64_t> key;
  key.assign({reinterpret_cast<uintptr_t>(base.get()), slot});
  for (const MeshPart& p : parts) {
    key.push_back(reinterpret_cast<uintptr_t>(p.mesh.get()));
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) key.push_back(std::bit_cast<uint32_t>(p.place[c][r]));
    key.push_back(p.tints.size());
    for (const Color& t : p.tints)
      for (float f : {t.r, t.g, t.b, t.a}) key.push_back(std::bit_cast<uint32_t>(f));
  }
  auto& built = builtMeshes();
  if (auto it = built.find(key); it != built.end()) {
    if (it->second.current()) return it->second.mesh.lock();
    built.erase(it);
  }
  auto m = meshWithParts(*base, parts, slot);
  Built entry{m, {base}};
  for (const MeshPart& p : parts) entry.sources.push_back(p.mesh);
  // Entries whose meshes have gone are swept out every so many new ones.
  static int builtSinceSweep = 0;
  if (++builtSinceSweep >= 64) {
    builtSinceSweep = 0;
    std::erase_if(built, [](const auto& e) { return !e.second.current(); });
  }
  built[key] = std::move(entry);
  return m;
}

}  // namespace nm
