#pragma once
// The engine: owns the scene objects, runs the frame, keeps the clock, the scenes, the settings
// and the random source. One engine is current at a time; components reach it with nm::engine().
//
// One frame (frame()):
//   1. input (systems' beginFrame)
//   2. start steps of components that have not started, by their type's ordering value
//   3. physics: as many fixed 0.02 s steps as game time owes (capped); each runs the components'
//      physics steps, then the systems' physicsStep (world step, wheels, trigger and collision
//      callbacks)
//   4. per-frame steps, then routines
//   5. late per-frame steps
//   6. rendering (systems' render), the GUI pass
//   7. end of frame: destroyed objects go, a finished scene load switches scenes
//
// Creation (awake) and enable steps run when an object comes to life: for objects built from a
// scene, when that scene is activated; for objects made from a template or by code, inside the
// call that makes them (so the caller may use them at once).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/core/system.h"

namespace nm {

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& current();
  static bool hasCurrent();

  // ---- Objects
  // A new, active, empty object at the origin, under `parent` or at the roots.
  GameObject* createObject(std::string name, GameObject* parent = nullptr);
  // Adopts a detached tree under `parent` (or as a root) and brings it to life.
  GameObject* attach(std::unique_ptr<GameObject> tree, GameObject* parent = nullptr);
  // Builds a template and places it at a world pose. Logs and answers nullptr when it fails.
  GameObject* instantiate(const Prefab& prefab, Vec3 position, Quat rotation, GameObject* parent = nullptr);
  GameObject* instantiate(const Prefab& prefab, GameObject* parent = nullptr);
  // Destroys at the end of this frame (the object leaves at once for lookups by name).
  void destroy(GameObject* object);
  void destroy(Component* component);
  // The object's root survives scene loads.
  void dontDestroyOnLoad(GameObject* object);

  // Find by name: active objects only; the first match walking the roots in order (objects that
  // survive scene loads, then the scene's objects in file order, then objects made later), each
  // root depth-first with the parent before its children.
  GameObject* find(std::string_view name) const;
  // By path from a root ("Canvas/Menu/Start"); inactive objects included.
  GameObject* findPath(std::string_view path) const;
  // The first active, enabled component of type T, in the same order as find().
  template <class T>
  T* findComponent() const {
    T* found = nullptr;
    visitActive([&](GameObject& o) {
      if (found) return;
      for (size_t i = 0; i < o.componentCount(); ++i)
        if (auto* t = dynamic_cast<T*>(o.component(i)); t && t->enabled()) {
          found = t;
          return;
        }
    });
    return found;
  }
  void visitActive(const std::function<void(GameObject&)>& fn) const;
  void visitAll(const std::function<void(GameObject&)>& fn) const;
  size_t rootCount() const { return roots_.size(); }
  GameObject* rootObject(size_t i) const { return roots_[i].get(); }

  // ---- The frame
  void frame(double realDelta);
  // Runs the components' GUI steps; the UI system calls it inside its GUI frame.
  void runGuiPass();
  // While suspended (an ad's own screen, the app in the background) no steps run and the clock
  // stands still; rendering, scene loads and the end of frame still happen.
  void setSuspended(bool on);
  bool suspended() const { return suspended_; }

  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }
  Random& random() { return random_; }

  // ---- Systems
  void addSystem(std::unique_ptr<System> system);
  // Found once by type and then remembered: scripts ask for the physics world with every ray.
  template <class T>
  T* system() const {
    static const char tag = 0;  // one per system type
    for (const auto& [key, found] : systemCache_)
      if (key == &tag) return static_cast<T*>(found);
    for (auto& s : systems_)
      if (auto* t = dynamic_cast<T*>(s.get())) {
        if (!tearingDown_) systemCache_.emplace_back(&tag, t);
        return t;
      }
    return nullptr;
  }

  // ---- Scenes
  void setContent(ContentProvider* content) { content_ = content; }
  ContentProvider* content() const { return content_; }
  // Synchronous load: the scene replaces the current one at the end of this frame. An unknown
  // name or index is logged and refused (answers false); the current scene stays.
  bool loadScene(std::string_view name);
  bool loadScene(int buildIndex);
  // Activates the scene now (start-up and tests): answers false, logged, when it fails.
  bool loadSceneNow(std::string_view name);
  std::shared_ptr<AsyncLoad> loadSceneAsync(std::string_view name);
  std::shared_ptr<AsyncLoad> loadSceneAsync(int buildIndex);
  // When set, an asynchronous load's reading is waited for at the end of the frame that started
  // it, so the scene switches in a frame fixed by the game alone: a headless run repeats exactly.
  void setDeterministicLoads(bool on) { deterministicLoads_ = on; }
  const std::string& activeSceneName() const { return sceneName_; }
  int activeSceneIndex() const { return sceneIndex_; }
  int buildIndexOf(std::string_view name) const;

  // ---- Settings and services
  int qualityLevel() const { return quality_; }
  void setQualityLevel(int level);
  const std::vector<std::string>& qualityLevelNames() const;
  int screenWidth() const { return screenW_; }
  int screenHeight() const { return screenH_; }
  void setScreenSize(int w, int h) { screenW_ = w; screenH_ = h; }
  // Seconds of no input before the screen may sleep; 0 keeps the screen awake.
  int sleepTimeout() const { return sleepTimeout_; }
  void setSleepTimeout(int seconds) { sleepTimeout_ = seconds; }
  void quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  // Opens an http or https link with the system's handler, without a shell. Anything else is
  // refused and logged. Answers whether the link was handed on.
  bool openExternalLink(std::string_view url);
  // The app decides how links reach the system (the default spawns xdg-open directly).
  void setLinkOpener(std::function<bool(const std::string&)> opener) { linkOpener_ = std::move(opener); }

  // Routine bookkeeping (Component::startRoutine).
  void startRoutine(Component& owner, Routine routine);
  void stopRoutines(const Component& owner);

 private:
  friend class GameObject;
  friend class Component;
  struct RoutineRecord {
    Routine::Handle handle;
    Component* owner;
    SlotId ownerId;
    double wakeAt;  // < 0: next frame
    bool cancelled;
  };

  void registerTree(GameObject& o);
  void setParentOf(GameObject& o, GameObject* newParent);
  void applyActivation(std::vector<GameObject*>& changed);
  void bringToLife(GameObject& o);
  void onActivationChanged(GameObject& o, bool active);
  void enableComponent(Component& c);
  void disableComponent(Component& c);
  void awakeComponent(Component& c);
  void componentAdded(Component& c);
  void runStarts();
  void resumeRoutines();
  void scheduleRoutine(RoutineRecord& r);
  void flushDestroyed();
  static void markDestroyed(GameObject& g);
  void destroyNow(GameObject& o);
  void tearDown(GameObject& o);
  void releaseTree(GameObject& o);
  std::unique_ptr<GameObject> detach(GameObject& o);
  void switchScenes();
  void activateScene(AsyncLoad& load);
  void advanceLoad(AsyncLoad& load);
  std::shared_ptr<AsyncLoad> beginLoad(int index, bool synchronous);

  static Engine* current_;

  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<Component*> components_;   // live (attached) components, creation order
  // The same, per step, holding only switched-on components whose type has that step of its
  // own: physics, per-frame, late per-frame, GUI pass. Creation order. A step walks only what is
  // switched on, however many parked objects (pooled skid marks, sleeping cars) the scene holds.
  // Lists never change while a step walks them: components switched on join before the next
  // walk, switched-off ones leave then (and are skipped until they do).
  enum Step { kFixedStep, kUpdateStep, kLateStep, kGuiStep, kStepCount };
  std::vector<Component*> stepLists_[kStepCount];
  std::vector<Component*> joining_;     // switched on since the lists were last brought up to date
  std::vector<Component*> leaving_;     // listed, and switched off since then
  std::vector<Component*> listScratch_;
  std::vector<Component*> leaveScratch_;
  uint64_t listSeq_ = 0;
  void listComponent(Component* c);
  void joinStepLists(Component& c);
  void refreshStepLists();
  void unlistDestroyed();
  void unlist(Component* c);
  std::vector<Component*> startQueue_;
  std::vector<Component*> startBatch_;
  std::vector<SlotId> destroyQueue_;
  std::vector<SlotId> componentDestroyQueue_;
  std::vector<GameObject*> activationScratch_;
  bool componentsDirty_ = false;
  std::vector<RoutineRecord> routines_;
  Routine::Handle running_;
  uint64_t startSeq_ = 0;
  std::vector<std::unique_ptr<System>> systems_;
  mutable std::vector<std::pair<const void*, void*>> systemCache_;  // type tag, system
  bool tearingDown_ = false;
  Clock clock_;
  FixedStepper stepper_{Clock::kFixedStep, 8};
  Random random_;
  ContentProvider* content_ = nullptr;
  std::shared_ptr<AsyncLoad> pendingLoad_;
  std::string sceneName_;
  int sceneIndex_ = -1;
  int quality_ = 0;
  int screenW_ = 1280, screenH_ = 720;
  int sleepTimeout_ = -1;
  bool quitRequested_ = false;
  bool suspended_ = false;
  bool deterministicLoads_ = false;
  std::function<bool(const std::string&)> linkOpener_;
};

// Walks a tree depth-first, parents before children, skipping destroyed objects (and inactive
// ones when activeOnly).
bool visitTree(GameObject& o, bool activeOnly, const std::function<void(GameObject&)>& fn);

inline Engine& engine() { return Engine::current(); }

}  // namespace nm
