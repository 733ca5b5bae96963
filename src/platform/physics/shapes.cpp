/*
 * Turns collider settings into Bullet shapes with the object's scale applied. Each collider offers
 * a key made of a kind number and its unscaled settings, a builder for the shape, and a volume
 * under the same scale. Boxes, spheres and capsules ignore the sign of the scale and are built no
 * thinner than kMin, while mesh points keep the sign. A triangle mesh shape reads buffers owned by
 * its collider, so the two are tied in lifetime.
 */
#include "platform/physics/shapes.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btShapeHull.h>

#include "platform/physics/world_impl.h"

namespace nm {

namespace {
float maxAbs(Vec3 s) { return std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)}); }
// Smallest half extent or radius, so a zero scale or a flat box still yields a shape with some
// thickness.
constexpr float kMin = 1e-3f;
}  // namespace

namespace {
constexpr float kMaxLength = 1e5f;
std::string metresText(float v) { return std::isfinite(v) ? std::to_string(v) : "not a number"; }
}  // namespace

std::string checkLength(const float& m) {
  // The negated test also catches NaN.
  if (!(m > 0 && m <= kMaxLength)) return "expected a length of more than 0 and at most 100000 m, got " + metresText(m);
  return {};
}
std::string checkOptionalLength(const float& m) { return m == 0 ? std::string() : checkLength(m); }
std::string checkExtents(const Vec3& m) {
  // Stops at the first bad axis and prefixes its index: a negative y reports "/1: " and the
  // reason.
  for (int i = 0; i < 3; ++i)
    if (std::string e = checkLength(m[i]); !e.empty()) return "/" + std::to_string(i) + ": " + e;
  return {};
}

Collider::ShapeKey BoxCollider::shapeKey() const { return {1, {size.x, size.y, size.z}, nullptr}; }
std::unique_ptr<btCollisionShape> BoxCollider::buildShape(Vec3 scale) const {
  // Bullet takes half extents: a size of 2 under a scale of -3 gives 3.
  const Vec3 h = glm::max(glm::abs(size * scale) * 0.5f, Vec3(kMin));
  auto s = std::make_unique<btBoxShape>(bt(h));
  // Bullet's margin sits inside a box's extents; keep it small for small boxes.
  s->setMargin(std::min(0.04f, 0.2f * std::min({h.x, h.y, h.z})));
  return s;
}
float BoxCollider::volume(Vec3 scale) const {
  const Vec3 e = glm::abs(size * scale);
  return e.x * e.y * e.z;
}

Collider::ShapeKey SphereCollider::shapeKey() const { return {2, {radius}, nullptr}; }
std::unique_ptr<btCollisionShape> SphereCollider::buildShape(Vec3 scale) const {
  // A sphere cannot stretch, so the largest scale component wins: radius 0.5 under (1, 2, 3)
  // becomes 1.5.
  return std::make_unique<btSphereShape>(std::max(kMin, std::abs(radius) * maxAbs(scale)));
}
float SphereCollider::volume(Vec3 scale) const {
  const float r = std::abs(radius) * maxAbs(scale);
  return 4.18879f * r * r * r;
}

Collider::ShapeKey CapsuleCollider::shapeKey() const {
  return {3, {radius, height, static_cast<float>(direction)}, nullptr};
}
namespace {
void capsuleDims(const CapsuleCollider& c, Vec3 scale, float& r, float& cyl) {
  const int axis = std::clamp(c.direction, 0, 2);
  const Vec3 s = glm::abs(scale);
  const float along = s[axis];
  const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
  r = std::max(kMin, std::abs(c.radius) * across);
  const float h = std::abs(c.height) * along;
  cyl = std::max(0.0f, h - 2 * r);
}
}  // namespace
std::unique_ptr<btCollisionShape> CapsuleCollider::buildShape(Vec3 scale) const {
  float r, cyl;
  capsuleDims(*this, scale, r, cyl);
  // Clamped as in capsuleDims, so the shape's axis matches the one its dimensions were taken
  // along.
  switch (std::clamp(direction, 0, 2)) {
    case 0: return std::make_unique<btCapsuleShapeX>(r, cyl);
    case 2: return std::make_unique<btCapsuleShapeZ>(r, cyl);
    default: return std::make_unique<btCapsuleShape>(r, cyl);
  }
}
float CapsuleCollider::volume(Vec3 scale) const {
  float r, cyl;
  capsuleDims(*this, scale, r, cyl);
  return 3.14159265f * r * r * (cyl + 4.0f / 3.0f * r);
}

// Defined here because the header only forward-declares btTriangleIndexVertexArray, and destroying
// the unique_ptr needs the full type.
MeshCollider::MeshCollider() = default;
MeshCollider::~MeshCollider() = default;

Collider::ShapeKey MeshCollider::shapeKey() const {
  // The mesh enters by address, so editing its points in place would leave the key unchanged.
  return {convex ? 5 : 4, {}, mesh.get()};
}

std::unique_ptr<btCollisionShape> MeshCollider::buildShape(Vec3 scale) const {
  if (!mesh || mesh->positions.empty()) return std::make_unique<btEmptyShape>();
  // Bullet's BVH triangle meshes cannot move, so a concave collider on a body is built as a hull
  // as well.
  if (convex || proxy().body) {
    auto hull = std::make_unique<btConvexHullShape>();
    // Passing false skips the bounds update per point; one recalculation after the loop covers
    // them all.
    for (const Vec3& p : mesh->positions) hull->addPoint(bt(p * scale), false);
    hull->recalcLocalAabb();
    if (mesh->positions.size() > 64) {
      // Many points make slow hulls: keep the outline.
      btShapeHull simplifier(hull.get());
      simplifier.buildHull(hull->getMargin());
      auto small = std::make_unique<btConvexHullShape>();
      for (int i = 0; i < simplifier.numVertices(); ++i) small->addPoint(simplifier.getVertexPointer()[i], false);
      small->recalcLocalAabb();
      return small;
    }
    return hull;
  }
  // Refilling these buffers changes what an earlier triangle shape of this collider reads, so that
  // shape must no longer be in use.
  scaled_.clear();
  scaled_.reserve(mesh->positions.size() * 3);
  for (const Vec3& p : mesh->positions) {
    scaled_.push_back(p.x * scale.x);
    scaled_.push_back(p.y * scale.y);
    scaled_.push_back(p.z * scale.z);
  }
  tris_.clear();
  const size_t n = mesh->positions.size();
  // One or two leftover indices are ignored: 8 indices make two triangles.
  for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
    const uint32_t a = mesh->indices[i], b = mesh->indices[i + 1], c = mesh->indices[i + 2];
    if (a >= n || b >= n || c >= n) continue;  // a bad index drops its triangle
    tris_.push_back(static_cast<int>(a));
    tris_.push_back(static_cast<int>(b));
    tris_.push_back(static_cast<int>(c));
  }
  if (tris_.empty()) return std::make_unique<btEmptyShape>();
  // Bullet stores these pointers without copying, so both vectors must keep their storage while
  // the shape lives.
  array_ = std::make_unique<btTriangleIndexVertexArray>(static_cast<int>(tris_.size() / 3), tris_.data(),
                                                        3 * static_cast<int>(sizeof(int)),
                                                        static_cast<int>(n), scaled_.data(),
                                                        3 * static_cast<int>(sizeof(float)));
  return std::make_unique<btBvhTriangleMeshShape>(array_.get(), true);
}

// Uses the bounding box of the scaled points, not the true volume; a mesh flat along an axis gives
// 0.
float MeshCollider::volume(Vec3 scale) const {
  if (!mesh || mesh->positions.empty()) return 0;
  Vec3 lo(1e30f), hi(-1e30f);
  for (const Vec3& p : mesh->positions) {
    lo = glm::min(lo, p * scale);
    hi = glm::max(hi, p * scale);
  }
  const Vec3 e = hi - lo;
  return e.x * e.y * e.z;
}

}  // namespace nm
