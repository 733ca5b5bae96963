#pragma once
// Resources by path ("Cars/car1Prefab", "Materials/carPaint"): each resource type registers a
// loader for a file extension below the content folder, and loaded resources are cached and
// shared. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace nm {

// A field that names a resource. Empty path: none.
template <class T>
struct Asset {
  std::string path;
  std::shared_ptr<T> ptr;
  T* get() const { return ptr.get(); }
  T* operator->() const { return ptr.get(); }
  T& operator*() const { return *ptr; }
  explicit operator bool() const { return ptr != nullptr; }
};

class Resources {
 public:
  // Loads the file at `file` (a full path). Answers nullptr with `error` set on failure.
  template <class T>
  using Loader = std::function<std::shared_ptr<T>(const std::string& file, const std::string& resourcePath,
                                                   std::string& error)>;

  // Where resource paths are looked up. Set once at start-up.
  // Where resource paths are looked up: the content folder first, then folders of generated
  // content (sounds and music made by the build). Set at start-up.
  static void setContentDir(std::string dir);
  static void addContentDir(std::string dir);
  static const std::string& contentDir();
  // The first content folder holding `relative`, as a full path; empty when none does.
  static std::string findFile(const std::string& relative);

  // `extension` includes the dot: ".prefab", ".mat", ".png". A type may have several loaders
  // (".ogg" and ".wav" clips): they are tried in the order added, by whether the file exists.
  template <class T>
  static void addLoader(std::string extension, Loader<T> loader) {
    auto& list = loaders()[typeid(T)];
    std::erase_if(list, [&](const ErasedLoader& l) { return l.extension == extension; });
    list.push_back({std::move(extension), [loader](const std::string& f, const std::string& p,
                                                   std::string& e) -> std::shared_ptr<void> {
                      return loader(f, p, e);
                    }});
  }

  // A cached resource, loaded on first use. Answers nullptr with `error` naming the path.
  template <class T>
  static std::shared_ptr<T> load(const std::string& path, std::string& error) {
    return std::static_pointer_cast<T>(loadErased(typeid(T), path, error));
  }
  // Adds a resource made in code (a generated mesh, a default material) under a path.
  template <class T>
  static void put(const std::string& path, std::shared_ptr<T> resource) {
    cache()[Key{typeid(T), path}] = std::move(resource);
  }
  static void clearCache();
  // Drops every cached resource under `path` (of any type), so that the next load reads it again.
  static void evict(const std::string& path);

 private:
  struct ErasedLoader {
    std::string extension;
    std::function<std::shared_ptr<void>(const std::string&, const std::string&, std::string&)> load;
  };
  struct Key {
    std::type_index type;
    std::string path;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const { return k.type.hash_code() ^ std::hash<std::string>()(k.path); }
  };
  static std::unordered_map<std::type_index, std::vector<ErasedLoader>>& loaders();
  static std::unordered_map<Key, std::shared_ptr<void>, KeyHash>& cache();
  static std::shared_ptr<void> loadErased(std::type_index type, const std::string& path, std::string& error);
};

}  // namespace nm
