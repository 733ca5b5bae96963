/*
 * Finds resource files in an ordered list of content folders and loads them through loaders
 * registered per type. A request goes from the cache to the type's loaders, then to the folders,
 * and a loaded result is cached under type and path together. The folder list, loaders and cache
 * are shared statics without a lock.
 */
#include "platform/data/asset.h"

#include <filesystem>

namespace nm {

namespace {
std::vector<std::string>& contentDirs() {
  static std::vector<std::string> dirs;
  return dirs;
}
}  // namespace

// Empties the cache too, as its entries came from the old folders.
void Resources::setContentDir(std::string dir) {
  contentDirs().clear();
  contentDirs().push_back(std::move(dir));
  clearCache();
}

void Resources::addContentDir(std::string dir) { contentDirs().push_back(std::move(dir)); }

const std::string& Resources::contentDir() {
  static const std::string none;
  return contentDirs().empty() ? none : contentDirs().front();
}

std::string Resources::findFile(const std::string& relative) {
  for (const auto& d : contentDirs()) {
    std::filesystem::path p = std::filesystem::path(d) / relative;
    // With an error code, a folder that can't be read counts as a miss instead of throwing.
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec)) return p.string();
  }
  return {};
}

std::unordered_map<std::type_index, std::vector<Resources::ErasedLoader>>& Resources::loaders() {
  static std::unordered_map<std::type_index, std::vector<ErasedLoader>> l;
  return l;
}

std::unordered_map<Resources::Key, std::shared_ptr<void>, Resources::KeyHash>& Resources::cache() {
  static std::unordered_map<Key, std::shared_ptr<void>, KeyHash> c;
  return c;
}

void Resources::clearCache() { cache().clear(); }

void Resources::evict(const std::string& path) {
  // One path can be cached under several types; all of them go. Holders of the shared pointer keep
  // their copy.
  std::erase_if(cache(), [&](const auto& entry) { return entry.first.path == path; });
}

static bool safeRelative(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) return false;
  // Compares whole parts: "a/../b" is refused, "a..b" passes.
  for (const auto& part : std::filesystem::path(path))
    if (part == "..") return false;
  return true;
}

std::shared_ptr<void> Resources::loadErased(std::type_index type, const std::string& path, std::string& error) {
  if (auto it = cache().find(Key{type, path}); it != cache().end()) return it->second;
  auto l = loaders().find(type);
  if (l == loaders().end() || l->second.empty()) {
    error = "no loader for the resource \"" + path + "\"";
    return nullptr;
  }
  // Resource paths stay inside the content folders.
  if (!safeRelative(path)) {
    error = "bad resource path \"" + path + "\"";
    return nullptr;
  }
  const ErasedLoader* loader = nullptr;
  std::string file;
  std::string tried;
  // Loader order outranks folder order: with extensions .a and .b, x.a in the second folder wins
  // over x.b in the first.
  for (const ErasedLoader& candidate : l->second) {
    file = findFile(path + candidate.extension);
    if (!file.empty()) {
      loader = &candidate;
      break;
    }
    tried += (tried.empty() ? "" : " or ") + path + candidate.extension;
  }
  if (!loader) {
    error = "missing resource \"" + path + "\" (no file " + tried + " in the content folder)";
    return nullptr;
  }
  std::string why;
  auto p = loader->load(file, path, why);
  if (!p) {
    error = why.empty() ? "could not load \"" + path + "\"" : why;
    return nullptr;
  }
  // Only successes are kept, so a failed load is tried again on the next request.
  cache()[Key{type, path}] = p;
  return p;
}

}  // namespace nm
