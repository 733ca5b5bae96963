#pragma once
// The generators behind generateMesh (procedural.h documents sizes and material slots).
#include <memory>

#include "platform/render/procedural.h"

namespace nm {

std::shared_ptr<Mesh> makeBox(const MeshParams& p);
std::shared_ptr<Mesh> makePlane(const MeshParams& p);
std::shared_ptr<Mesh> makeCylinder(const MeshParams& p);
std::shared_ptr<Mesh> makeWheel(const MeshParams& p);
std::shared_ptr<Mesh> makeCarBody(const MeshParams& p);
// Low-detail variants for objects seen small: the same outline, slots and lamps from fewer
// triangles.
std::shared_ptr<Mesh> makeWheelLowDetail(const MeshParams& p);
std::shared_ptr<Mesh> makeCarBodyLowDetail(const MeshParams& p);
std::shared_ptr<Mesh> makeCarBodyOutline(const MeshParams& p);
// The car body's painted shell alone, without glass, lamps or fittings: a closed solid.
std::shared_ptr<Mesh> makeCarHull(const MeshParams& p);
std::shared_ptr<Mesh> makeRoad(const MeshParams& p);
std::shared_ptr<Mesh> makeBarrier(const MeshParams& p);
std::shared_ptr<Mesh> makeTree(const MeshParams& p);
std::shared_ptr<Mesh> makeLampPost(const MeshParams& p);
std::shared_ptr<Mesh> makeBuilding(const MeshParams& p);

}  // namespace nm
