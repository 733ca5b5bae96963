#include "platform/render/procedural.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "platform/render/mesh.h"
#include "platform/render/procedural_parts.h"

namespace nm {

namespace {
using Generator = std::shared_ptr<Mesh> (*)(const MeshParams&);
struct Entry {
  const char* name;
  Generator make;
  Generator lowDetail = nullptr;  // a variant for the object seen small, where there is one
  Generator outline = nullptr;    // ... and one for the object seen tiny
};
const Entry kGenerators[] = {
    {"box", makeBox},
    {"plane", makePlane},
    {"cylinder", makeCylinder},
    {"wheel", makeWheel, makeWheelLowDetail},
    {"car", makeCarBody, makeCarBodyLowDetail, makeCarBodyOutline},
    {"road", makeRoad},
    {"barrier", makeBarrier},
    {"tree", makeTree},
    {"lampPost", makeLampPost},
    {"building", makeBuilding},
};
// What tells two generated meshes apart: the generator, the detail and every parameter it reads.
using MeshKey = std::tuple<std::string, int, float, float, float, int, int, int, int>;
std::map<MeshKey, std::weak_ptr<Mesh>>& sharedMeshes() {
  static std::map<MeshKey, std::weak_ptr<Mesh>> meshes;
  return meshes;
}
}  // namespace

const std::vector<std::string>& generatorNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const auto& e : kGenerators) n.push_back(e.name);
    return n;
  }();
  return names;
}

std::string checkMeshParams(const std::string& generator, const MeshParams& p) {
  if (std::none_of(std::begin(kGenerators), std::end(kGenerators), [&](const Entry& e) { return generator == e.name; })) {
    std::string known;
    for (const auto& n : generatorNames()) known += (known.empty() ? "" : ", ") + n;
    return "unknown mesh generator \"" + generator + "\" (known: " + known + ")";
  }
  if (!(p.size.x > 0 && p.size.y > 0 && p.size.z > 0)) return "the \"" + generator + "\" generator needs a positive size";
  // Geometry grows with the size (posts, dashes, windows): a size past any real road segment or
  // building would take minutes and gigabytes.
  if (!(p.size.x <= kMaxGeneratedSize && p.size.y <= kMaxGeneratedSize && p.size.z <= kMaxGeneratedSize))
    return "the \"" + generator + "\" generator takes sizes up to " + std::to_string(int(kMaxGeneratedSize)) +
           " m on each axis";
  return {};
}

bool hasLowDetail(const std::string& generator, Detail detail) {
  return std::any_of(std::begin(kGenerators), std::end(kGenerators), [&](const Entry& e) {
    return generator == e.name && (detail == Detail::Outline ? e.outline : e.lowDetail) != nullptr;
  });
}

namespace {

// The generator that makes `detail` for `e`: a missing outline falls back to the low-detail
// variant, a missing low-detail variant to the full mesh.
Generator makerOf(const Entry& e, Detail detail) {
  if (detail == Detail::Outline && e.outline) return e.outline;
  if (detail != Detail::Full && e.lowDetail) return e.lowDetail;
  return e.make;
}

// The detail `generator` really makes when asked for `detail` (what tells shared meshes apart).
Detail madeDetail(const std::string& generator, Detail detail) {
  if (detail == Detail::Outline && !hasLowDetail(generator, Detail::Outline)) detail = Detail::Low;
  if (detail == Detail::Low && !hasLowDetail(generator)) detail = Detail::Full;
  return detail;
}

}  // namespace

std::shared_ptr<Mesh> generateMesh(const std::string& generator, const MeshParams& p, std::string& error,
                                   Detail detail) {
  if (std::string why = checkMeshParams(generator, p); !why.empty()) {
    error = std::move(why);
    return nullptr;
  }
  for (const auto& e : kGenerators) {
    if (generator != e.name) continue;
    MeshParams q = p;
    q.segments = std::clamp(q.segments, 3, 128);
    q.lanes = std::clamp(q.lanes, 1, 8);
    auto m = makerOf(e, detail)(q);
    m->name = generator;
    return m;
  }
  return nullptr;
}

std::shared_ptr<Mesh> sharedGeneratedMesh(const std::string& generator, const MeshParams& p, std::string& error,
                                          Detail detail) {
  detail = madeDetail(generator, detail);
  const MeshKey key{generator, static_cast<int>(detail), p.size.x, p.size.y, p.size.z, p.segments, p.variant, p.lanes, p.seed};
  auto& meshes = sharedMeshes();
  if (auto it = meshes.find(key); it != meshes.end()) {
    if (auto m = it->second.lock()) return m;
    meshes.erase(it);
  }
  auto m = generateMesh(generator, p, error, detail);
  if (!m) return nullptr;
  // Entries whose meshes have all gone are swept out every so many new ones, so the table stays
  // about the size of what is alive.
  static int builtSinceSweep = 0;
  if (++builtSinceSweep >= 64) {
    builtSinceSweep = 0;
    std::erase_if(meshes, [](const auto& e) { return e.second.expired(); });
  }
  meshes[key] = m;
  return m;
}

}  // namespace nm
