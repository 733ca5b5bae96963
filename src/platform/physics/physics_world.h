#pragma once
// The physics world: an engine System over a Bullet dynamics world.
//
// physicsStep(dt) runs once per fixed step, after the components' physics steps:
//   1. brings Bullet up to date: new, removed and changed colliders and bodies, kinematic bodies
//      and triggers and static colliders at their objects' poses, dynamic bodies whose pose game
//      code set;
//   2. steps the world once by dt (no sub-steps, no interpolation: the same inputs give the same
//      bits);
//   3. wheel colliders (their forces act in the next step);
//   4. writes the poses of awake dynamic bodies to their objects;
//   5. finds trigger overlaps and new contacts at the poses after the step, and then calls
//      onTriggerEnter / onTriggerExit / onCollisionEnter on the components of each collider's
//      object and of its body's object. Callbacks may do anything the engine allows (make and
//      destroy objects, switch them off, switch bodies kinematic); they run after Bullet is done.
//
// Layers: objects carry a layer 0..31; two colliders meet only when their layers collide (all do
// unless set otherwise). A body's compound filters per collider.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/system.h"
#include "platform/physics/physics.h"

namespace nm {

class Engine;
class Collider;
class Rigidbody;
class WheelCollider;
class Joint;

class PhysicsWorld : public System {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;

  // The world of an engine, made and added to it on first use.
  static PhysicsWorld& of(Engine& engine);
  // The world of the current engine (made on first use).
  static PhysicsWorld& current();

  void physicsStep(float dt) override;

  Vec3 gravity() const;
  void setGravity(Vec3 g);
  void setLayerCollision(int a, int b, bool collide);
  bool layersCollide(int a, int b) const;

  bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, uint32_t layerMask,
               QueryTriggers triggers);

  // Counts for the developer overlay and benchmarks.
  struct Stats {
    int bodies = 0, awakeBodies = 0, colliders = 0, triggers = 0, wheels = 0, overlaps = 0, contacts = 0;
  };
  Stats stats() const;

  // ---- component registration (onEnable / onDisable)
  void add(Collider& c);
  void remove(Collider& c);
  void add(Rigidbody& b);
  void remove(Rigidbody& b);
  void add(WheelCollider& w);
  void remove(WheelCollider& w);
  void add(Joint& j);
  void remove(Joint& j);
  // The enabled joints in the world (what hangs on a body: a trailer's hitch on a truck head).
  const std::vector<Joint*>& joints() const;
  // Brings Bullet up to date with the scene without stepping (queries, tests).
  void sync();

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace nm
