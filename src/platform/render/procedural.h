#pragma once
// Procedural meshes, so the game ships without binary models. Every generator builds in metres
// around its object's origin, with +z forward and +y up, and splits its triangles into
// sub-meshes by material slot (listed per generator below).
//
//   box       size = extents; slot 0
//   plane     size.x by size.z on y = 0, `segments` cells per side; slot 0
//   cylinder  radius size.x / 2, height size.y, along y, `segments` sides; slot 0
//   wheel     radius size.y / 2, width size.x, along x: 0 tyre, 1 rim
//   car       body of length size.z, width size.x, height size.y; variant 0 sedan, 1 hatchback,
//             2 SUV, 3 sports car, 4 pickup, 5 van, 6 bus, 7 truck cab:
//             0 paint, 1 glass, 2 trim (bumpers, grille, underside), 3 head lights (lit),
//             4 tail lights (lit), 5 the lamps' glows (MeshBuilder::sprite, for the glow
//             shader: the tail lamps' shine backwards); wheels are separate objects (see
//             carWheelPositions)
//   road      segment of length size.z, `lanes` lanes of size.x metres each, along z:
//             0 asphalt, 1 markings, 2 verge and shoulders
//   barrier   guard rail of length size.z on posts standing on y = 0 (no undersides): 0 rail, 1 posts
//   tree      height size.y; variant 0 conifer, 1 broadleaf; seed varies it: 0 trunk, 1 leaves
//   lampPost  height size.y, arm over +x: 0 pole, 1 lamp (lit), 2 the lamp's glow (a sprite)
//   building  footprint size.x by size.z, height size.y; seed varies it: 0 walls, 1 windows, 2 roof
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace nm {

class Mesh;

struct MeshParams {
  Vec3 size{1, 1, 1};
  int segments = 16;
  int variant = 0;
  int lanes = 2;
  int seed = 0;
};

// How much a generated mesh shows: all of it, or the generator's low-detail variant for the
// object seen small (the same size, outline and material slots from fewer triangles; "car" and
// "wheel" have one, the rest answer their full mesh), or its outline for the object seen tiny
// (the same box and material slots again, only what a few pixels show: "car" has one, the rest
// answer their low-detail mesh).
enum class Detail { Full, Low, Outline };

// The largest generated extent on any axis, in metres.
inline constexpr float kMaxGeneratedSize = 2000;
// Answers nullptr with `error` naming the generator when it is unknown or a size is not
// positive or past kMaxGeneratedSize.
std::shared_ptr<Mesh> generateMesh(const std::string& generator, const MeshParams& params, std::string& error,
                                   Detail detail = Detail::Full);
// Whether the generator has a low-detail variant (Detail::Low, or Detail::Outline: an outline).
bool hasLowDetail(const std::string& generator, Detail detail = Detail::Low);
// What generateMesh would refuse these settings for, without building anything; empty when fine.
std::string checkMeshParams(const std::string& generator, const MeshParams& params);
// The same, shared: objects that ask for the same generator with the same parameters (every
// wheel of a car model, every tree of a kind) get one mesh, built once and uploaded once, while
// any of them holds it. The mesh is shared, so its holders only read it.
std::shared_ptr<Mesh> sharedGeneratedMesh(const std::string& generator, const MeshParams& params, std::string& error,
                                          Detail detail = Detail::Full);
// The generator names, for messages and tools.
const std::vector<std::string>& generatorNames();

// Where a car body of this variant and size wants its four wheels (front left, front right,
// rear left, rear right), in the body's space, and the wheel diameter.
void carWheelPositions(int variant, Vec3 size, Vec3 out[4], float& wheelDiameter);

}  // namespace nm
