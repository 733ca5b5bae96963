// Scene loading: the build list, synchronous and asynchronous loads, activation.
#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/worker.h"

namespace nm {

// The worker writes to this object through a raw pointer, so it must end before the members go.
// Dropping the last reference during a read blocks until the read is over.
AsyncLoad::~AsyncLoad() {
  if (worker_.joinable()) worker_.join();
}

// Answers -1 both without a content provider and for an unlisted name, so a caller holding an
// index of 0 or more may use content_ unchecked.
int Engine::buildIndexOf(std::string_view name) const {
  if (!content_) return -1;
  const auto& list = content_->buildList();
  auto it = std::find(list.begin(), list.end(), name);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// The caller must have checked content_ and the index. A synchronous read happens here, and its
// failure is only recorded: loadScene still answers true, and advanceLoad reports the error.
std::shared_ptr<AsyncLoad> Engine::beginLoad(int index, bool synchronous) {
  auto load = std::make_shared<AsyncLoad>();
  load->name_ = content_->buildList()[static_cast<size_t>(index)];
  load->index_ = index;
  load->synchronous_ = synchronous;
  ContentProvider* content = content_;
  if (synchronous) {
    load->prepared_ = content->prepareScene(load->name_, load->prepareError_);
    load->prepareFinished_ = true;
  } else {
    // The file is read and parsed off the main thread; building waits for the end of a frame.
    AsyncLoad* raw = load.get();
    // The worker holds no shared reference: were it the last one, the destructor would run on the
    // worker and join itself.
    load->worker_ = startWorker([raw, content] {
      std::string error;
      auto prepared = content->prepareScene(raw->name_, error);
      {
        std::lock_guard lock(raw->mutex_);
        raw->prepared_ = std::move(prepared);
        raw->prepareError_ = std::move(error);
      }
      raw->progress_ = 0.5f;
      // Set last, once result and error are stored, because advanceLoad takes it as leave to read
      // them.
      raw->prepareFinished_ = true;
    });
  }
  // Only one load can be pending. The replaced one is marked done, so code polling it stops
  // waiting and advanceLoad ignores it; its worker may still be reading.
  if (pendingLoad_ && !pendingLoad_->done_) {
    logInfo("Scene load of \"" + pendingLoad_->name_ + "\" replaced by \"" + load->name_ + "\"");
    pendingLoad_->failed_ = true;
    pendingLoad_->done_ = true;
    pendingLoad_->error_ = "replaced by a later load";
  }
  pendingLoad_ = load;
  return load;
}

static std::string unknownScene(std::string_view what) {
  // Built with append: g++ 12 warns falsely (-Wrestrict) on "literal" + string chains here.
  std::string s = "Scene ";
  s.append(what).append(" is not in the build list; it cannot be loaded");
  return s;
}

static std::string quoted(std::string_view name) {
  std::string s(1, '"');
  s.append(name).push_back('"');
  return s;
}

bool Engine::loadScene(std::string_view name) {
  const int index = buildIndexOf(name);
  if (index < 0) {
    logInfo(unknownScene(quoted(name)));
    return false;
  }
  beginLoad(index, true);
  return true;
}

bool Engine::loadScene(int buildIndex) {
  if (!content_ || buildIndex < 0 || buildIndex >= static_cast<int>(content_->buildList().size())) {
    logInfo(unknownScene("with build index " + std::to_string(buildIndex)));
    return false;
  }
  beginLoad(buildIndex, true);
  return true;
}

std::shared_ptr<AsyncLoad> Engine::loadSceneAsync(std::string_view name) {
  const int index = buildIndexOf(name);
  if (index < 0) {
    logInfo(unknownScene(quoted(name)));
    // The caller gets a load that is already done and failed instead of null, and pendingLoad_ is
    // untouched, so an earlier load goes on.
    auto failed = std::make_shared<AsyncLoad>();
    failed->name_ = std::string(name);
    failed->failed_ = failed->done_ = true;
    failed->error_ = "not in the build list";
    return failed;
  }
  return beginLoad(index, false);
}

std::shared_ptr<AsyncLoad> Engine::loadSceneAsync(int buildIndex) {
  if (!content_ || buildIndex < 0 || buildIndex >= static_cast<int>(content_->buildList().size())) {
    logInfo(unknownScene("with build index " + std::to_string(buildIndex)));
    auto failed = std::make_shared<AsyncLoad>();
    failed->failed_ = failed->done_ = true;
    failed->error_ = "not in the build list";
    return failed;
  }
  return beginLoad(buildIndex, false);
}

bool Engine::loadSceneNow(std::string_view name) {
  if (!loadScene(name)) return false;
  auto load = pendingLoad_;
  advanceLoad(*load);
  if (!load->done_) activateScene(*load);
  pendingLoad_.reset();
  return !load->failed_;
}

// Moves a load as far as it can go: read, build once, activate. It may be called again until done_
// is set; isBuilt_ keeps a load that waits for allow_ from being built twice.
void Engine::advanceLoad(AsyncLoad& load) {
  if (load.done_) return;
  if (!load.prepareFinished_) {
    if (!deterministicLoads_ || !load.worker_.joinable()) return;
    load.worker_.join();
  }
  if (!load.isBuilt_) {
    if (load.worker_.joinable()) load.worker_.join();
    std::shared_ptr<PreparedScene> prepared;
    std::string error;
    {
      std::lock_guard lock(load.mutex_);
      prepared = load.prepared_;
      error = load.prepareError_;
    }
    if (prepared) {
      // A failed build drops prepared as well, so it shares the failure path below with a failed
      // read, and the current scene stays.
      if (!content_->buildScene(*prepared, load.built_, error)) {
        load.built_.clear();
        prepared.reset();
      }
    }
    if (!prepared) {
      load.failed_ = true;
      load.done_ = true;
      load.error_ = error;
      logInfo("Could not load scene \"" + load.name_ + "\": " + error);
      return;
    }
    load.isBuilt_ = true;
    // An asynchronous load shows 0.5 once read, 0.9 while built and waiting, and 1 when active.
    load.progress_ = 0.9f;
  }
  // A synchronous load activates as soon as it is built; an asynchronous one waits for its switch.
  if (load.synchronous_ || load.allow_) activateScene(load);
}

void Engine::switchScenes() {
  if (!pendingLoad_) return;
  // Creation steps run during activation may start another load. The local reference keeps this
  // one alive meanwhile, and the comparison below leaves the newer one pending.
  auto load = pendingLoad_;
  advanceLoad(*load);
  if (load->done_ && pendingLoad_ == load) pendingLoad_.reset();
}

void Engine::activateScene(AsyncLoad& load) {
  // Everything that does not survive goes, with its disable and destroy steps.
  flushDestroyed();
  // The index moves only past survivors, as destroyNow takes the root out of roots_. With roots A,
  // K (kept) and B, A goes at 0, K moves the index to 1, and B goes there.
  for (size_t i = 0; i < roots_.size();) {
    GameObject& r = *roots_[i];
    if (r.dontDestroyOnLoad_) {
      ++i;
      continue;
    }
    markDestroyed(r);
    destroyNow(r);
  }
  flushDestroyed();
  // Changed between the two halves, so destroy steps still see the old scene's name and index, and
  // creation steps the new ones.
  sceneName_ = load.name_;
  sceneIndex_ = load.index_;
  std::vector<std::unique_ptr<GameObject>> built;
  built.swap(load.built_);
  // Register all the scene's objects first, then bring them to life in file order, so that a
  // creation step can find objects that come later in the file.
  std::vector<GameObject*> fresh;
  for (auto& r : built) {
    std::vector<GameObject*> ignored;
    r->setActiveInHierarchyRecursive(true, ignored);
    fresh.push_back(r.get());
    roots_.push_back(std::move(r));
    registerTree(*fresh.back());
  }
  // Walks fresh instead of roots_, which creation steps may extend, and skips roots that an
  // earlier object's steps have destroyed.
  for (GameObject* r : fresh)
    if (!r->destroyed_) bringToLife(*r);
  for (auto& r : roots_) {
    if (!r->dontDestroyOnLoad_) continue;
    visitTree(*r, true, [&](GameObject& o) {
      for (size_t i = 0; i < o.componentCount(); ++i) {
        Component* c = o.component(i);
        if (c->live_) c->onSceneLoaded(sceneIndex_);
      }
    });
  }
  for (auto& s : systems_) s->onSceneActivated(sceneIndex_);
  load.progress_ = 1.0f;
  load.done_ = true;
}

}  // namespace nm
