#pragma once
// The base of the box, sphere, capsule and mesh colliders.
//
// A collider belongs to the nearest enabled Rigidbody on its object or above it; the solid
// colliders of one body form one compound shape. A collider with no body is static; moving its
// object (setting the pose) moves it in the world on the next physics step. A trigger never
// pushes anything: it reports enter and exit to the components of its object and of the object
// that carries its body. A collider's tag and layer are its object's.
//
// Colliders of an inactive object, and disabled colliders, are out of the world; leaving it ends
// their overlaps and contacts without exit events.
#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/physics/collision.h"

class btCollisionShape;

namespace nm {

class Rigidbody;
class PhysicsWorld;
struct ColliderProxy;

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  bool isTrigger = false;
  float friction = 0.6f;    // Coulomb coefficient against other colliders
  float bounciness = 0.0f;  // 0 no bounce .. 1 elastic

  // The body this collider belongs to (nullptr: static). Current as of the last physics step or
  // query.
  Rigidbody* attachedRigidbody() const;
  const std::string& tag() const;

  void onEnable() override;
  void onDisable() override;

  // ---- shape, for the world
  // Numbers that describe the shape; a change rebuilds it on the next step.
  struct ShapeKey {
    int kind = 0;
    float v[6]{};
    const void* data = nullptr;
    friend bool operator==(const ShapeKey&, const ShapeKey&) = default;
  };
  virtual ShapeKey shapeKey() const = 0;
  // The shape in the collider's frame (its object's rotation, at `center`), sized by `scale`.
  virtual std::unique_ptr<btCollisionShape> buildShape(Vec3 scale) const = 0;
  // Offset of the shape's frame from the object's origin, in the object's local axes (unscaled).
  virtual Vec3 shapeCenter() const { return Vec3(0); }
  // Rough volume (m^3) for placing an automatic centre of mass.
  virtual float volume(Vec3 scale) const = 0;
  // Whether this collider may be part of a moving body (concave meshes may not).
  virtual bool canMove() const { return true; }

  ColliderProxy& proxy() const { return *proxy_; }

 private:
  std::unique_ptr<ColliderProxy> proxy_;
};

}  // namespace nm
