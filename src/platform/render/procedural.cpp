#include "platform/render/procedural.h"

#include <algorithm>

#include "platform/render/mesh.h"
#include "platform/render/procedural_parts.h"

namespace nm {

namespace {
using Generator = std::shared_ptr<Mesh> (*)(const MeshParams&);
struct Entry {
  const char* name;
  Generator make;
};
const Entry kGenerators[] = {
    {"box", makeBox},         {"plane", makePlane},       {"cylinder", makeCylinder}, {"wheel", makeWheel},
    {"car", makeCarBody},     {"road", makeRoad},         {"barrier", makeBarrier},   {"tree", makeTree},
    {"lampPost", makeLampPost}, {"building", makeBuilding},
};
}  // namespace

const std::vector<std::string>& generatorNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const auto& e : kGenerators) n.push_back(e.name);
    return n;
  }();
  return names;
}

std::shared_ptr<Mesh> generateMesh(const std::string& generator, const MeshParams& p, std::string& error) {
  for (const auto& e : kGenerators) {
    if (generator != e.name) continue;
    if (!(p.size.x > 0 && p.size.y > 0 && p.size.z > 0)) {
      error = "the \"" + generator + "\" generator needs a positive size";
      return nullptr;
    }
    // Geometry grows with the size (posts, dashes, windows): a size past any real road segment or
    // building would take minutes and gigabytes.
    if (!(p.size.x <= kMaxGeneratedSize && p.size.y <= kMaxGeneratedSize && p.size.z <= kMaxGeneratedSize)) {
      error = "the \"" + generator + "\" generator takes sizes up to " + std::to_string(int(kMaxGeneratedSize)) +
              " m on each axis";
      return nullptr;
    }
    MeshParams q = p;
    q.segments = std::clamp(q.segments, 3, 128);
    q.lanes = std::clamp(q.lanes, 1, 8);
    auto m = e.make(q);
    m->name = generator;
    return m;
  }
  std::string known;
  for (const auto& n : generatorNames()) known += (known.empty() ? "" : ", ") + n;
  error = "unknown mesh generator \"" + generator + "\" (known: " + known + ")";
  return nullptr;
}

}  // namespace nm
