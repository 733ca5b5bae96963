#pragma once
// The collider shapes. Sizes are in the object's local units and scale with the object.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/collider.h"

class btTriangleIndexVertexArray;

namespace nm {

// Checks of physical values where they enter (content and scripted writes): an error text, empty
// when the value is usable. Zero, negative or absurd masses and sizes would fling bodies or turn
// their poses into NaN.
std::string checkMass(const float& kilograms);
std::string checkLength(const float& metres);      // more than 0, at most 100 km
std::string checkExtents(const Vec3& metres);      // each axis as checkLength
std::string checkOptionalLength(const float& metres);  // as checkLength, 0 allowed

class BoxCollider : public Collider {
 public:
  Vec3 center{0};
  Vec3 size{1};  // full edge lengths

  ShapeKey shapeKey() const override;
  std::unique_ptr<btCollisionShape> buildShape(Vec3 scale) const override;
  Vec3 shapeCenter() const override { return center; }
  float volume(Vec3 scale) const override;
};

class SphereCollider : public Collider {
 public:
  Vec3 center{0};
  float radius = 0.5f;  // scaled by the largest scale component

  ShapeKey shapeKey() const override;
  std::unique_ptr<btCollisionShape> buildShape(Vec3 scale) const override;
  Vec3 shapeCenter() const override { return center; }
  float volume(Vec3 scale) const override;
};

class CapsuleCollider : public Collider {
 public:
  enum Direction { X = 0, Y = 1, Z = 2 };
  Vec3 center{0};
  float radius = 0.5f;
  float height = 2.0f;  // end to end, caps included; never less than 2 * radius
  int direction = Y;    // local axis along the capsule: 0 x, 1 y, 2 z

  ShapeKey shapeKey() const override;
  std::unique_ptr<btCollisionShape> buildShape(Vec3 scale) const override;
  Vec3 shapeCenter() const override { return center; }
  float volume(Vec3 scale) const override;
};

// Triangles for a mesh collider, in the object's local coordinates. Shared, never changed once
// handed to a collider (make a new one to change the shape).
struct CollisionMesh {
  std::vector<Vec3> positions;
  std::vector<uint32_t> indices;  // three per triangle
};

// A convex mesh collider uses the hull of the points and may belong to any body; a concave one
// (convex false) is a static triangle mesh: on a body it is taken as its hull (logged once).
class MeshCollider : public Collider {
 public:
  bool convex = false;
  std::shared_ptr<const CollisionMesh> mesh;

  ShapeKey shapeKey() const override;
  std::unique_ptr<btCollisionShape> buildShape(Vec3 scale) const override;
  float volume(Vec3 scale) const override;
  bool canMove() const override { return convex; }

 private:
  // Bullet reads the triangles in place; the scaled copy lives as long as the shape.
  mutable std::vector<float> scaled_;
  mutable std::vector<int> tris_;
  mutable std::unique_ptr<btTriangleIndexVertexArray> array_;

 public:
  MeshCollider();
  ~MeshCollider() override;
};

}  // namespace nm
