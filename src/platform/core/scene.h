#pragma once
// Scenes, templates and the content behind them. The engine knows scenes only through a
// ContentProvider (the JSON loader in platform/data), so core does not depend on a file format.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nm {

class GameObject;

// A scene read from its file and checked for syntax, ready to be built.
struct PreparedScene {
  virtual ~PreparedScene() = default;
  std::string name;
};

// An object template: builds a detached copy of its objects.
class Prefab {
 public:
  virtual ~Prefab() = default;
  // Returns nullptr with `error` set when the template cannot be built; nothing is left behind.
  virtual std::unique_ptr<GameObject> build(std::string& error) const = 0;
  virtual const std::string& resourcePath() const = 0;
};

class ContentProvider {
 public:
  virtual ~ContentProvider() = default;
  // Scene names by build index.
  virtual const std::vector<std::string>& buildList() const = 0;
  virtual const std::vector<std::string>& qualityLevels() const = 0;
  // Reads a scene file. Safe to call on a worker thread (it touches no engine state).
  virtual std::shared_ptr<PreparedScene> prepareScene(const std::string& name, std::string& error) = 0;
  // Builds a prepared scene's roots, detached (main thread). On failure answers false and leaves
  // `roots` empty.
  virtual bool buildScene(const PreparedScene& scene, std::vector<std::unique_ptr<GameObject>>& roots,
                          std::string& error) = 0;
};

// The progress of an asynchronous scene load. progress() climbs from 0 to 0.9 while the scene is
// read and built, holds at 0.9 while activation is not allowed, and is 1 once the scene is active.
class AsyncLoad {
 public:
  float progress() const { return progress_.load(); }
  bool isDone() const { return done_; }
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  bool allowSceneActivation() const { return allow_; }
  void setAllowSceneActivation(bool on) { allow_ = on; }
  const std::string& sceneName() const { return name_; }
  int buildIndex() const { return index_; }

 private:
  friend class Engine;
  std::string name_;
  int index_ = -1;
  std::atomic<float> progress_{0};
  bool allow_ = true;
  bool done_ = false;
  bool failed_ = false;
  std::string error_;
  // Filled by the worker thread.
  std::mutex mutex_;
  std::shared_ptr<PreparedScene> prepared_;
  std::string prepareError_;
  std::atomic<bool> prepareFinished_{false};
  std::thread worker_;
  // Built, waiting for activation.
  std::vector<std::unique_ptr<GameObject>> built_;
  bool isBuilt_ = false;
  bool synchronous_ = false;

 public:
  ~AsyncLoad();
};

}  // namespace nm
