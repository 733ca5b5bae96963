#pragma once
// The base of every behaviour. The engine calls the steps below in the order of one frame:
// creation (awake) and enable when the object comes to life, start before the first physics or
// per-frame step, then physics steps, per-frame steps, late per-frame steps and the GUI pass;
// disable when the component or its object is switched off; destroy at the end of the frame in
// which it was destroyed. Inactive objects and disabled components get no steps.
#include <string>

#include "platform/core/handle.h"
#include "platform/core/routine.h"

namespace nm {

class GameObject;
class Collider;      // platform/physics
struct Collision;    // platform/physics
struct TypeInfo;     // platform/data
class Engine;

class Component {
 public:
  Component() = default;
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *object_; }
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool isActiveAndEnabled() const;
  SlotId id() const { return id_; }
  // The registered type of this component (name, fields, handlers), or nullptr for a type that
  // was never registered.
  const TypeInfo* typeInfo() const { return type_; }
  bool started() const { return started_; }
  // Whether the retained UI lays out or draws this component (a canvas or a widget). Only
  // switching such a component, or an object holding one, on or off makes the UI collect its
  // lists again; lamps, wheels and skid marks blink freely.
  virtual bool shapesUi() const { return false; }

  // Starts a routine owned by this component; it runs up to its first co_await now.
  void startRoutine(Routine r);
  void stopAllRoutines();

  // Steps. Default implementations do nothing.
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void fixedUpdate() {}
  virtual void update() {}
  virtual void lateUpdate() {}
  virtual void onGUI() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  // On objects that survive scene loads: called after a new scene has been activated.
  virtual void onSceneLoaded(int /*buildIndex*/) {}

  // Physics events, delivered after the physics step to the components of the collider's object
  // and of the object that carries its body.
  virtual void onTriggerEnter(Collider& /*other*/) {}
  virtual void onTriggerExit(Collider& /*other*/) {}
  virtual void onCollisionEnter(const Collision& /*collision*/) {}

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  SlotId id_;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool live_ = false;       // enable step has run and disable has not
  bool destroying_ = false;
  bool listed_ = false;     // in the engine's step lists, or waiting to join them
  uint8_t steps_ = 0;       // which step lists its type belongs in (a bit per list)
  uint64_t startSeq_ = 0;
  uint64_t listSeq_ = 0;    // creation order, which the step lists keep
};

}  // namespace nm
