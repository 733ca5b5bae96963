/*
 * Turns JSON text into checked project settings and trees of game objects, and writes single
 * component fields at run time. Text goes through readJsonFile and parseJsonText, which bound its
 * size and depth; a Builder then creates the objects and holds references back until the whole
 * file is built. Each template is built by a Builder of its own, so a nested one comes back with
 * its references already bound. Layer names, the template chain, the object depth and the pending
 * content error are statics shared between calls. JsonContent::open must run before building
 * objects that use the project's layer names.
 */
#include "platform/data/content.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <utility>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/naming.h"

namespace nm {

namespace {

// Filled by JsonContent::open and read by layerFromName; the position in the list is the layer
// number. It stays empty until a project is opened.
std::vector<std::string>& layerTable() {
  static std::vector<std::string> t;
  return t;
}

std::string lineAndColumn(const std::string& text, size_t byte) {
  size_t line = 1, col = 1;
  for (size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// The template files being built, outermost first.
std::vector<std::string>& templateChain() {
  static std::vector<std::string> chain;
  return chain;
}
// A chain that already holds 32 files refuses the 33rd.
constexpr size_t kMaxTemplateNesting = 32;
// How deep objects nest while building, across the templates nested in a file.
int& objectDepth() {
  // Static rather than a Builder member, because each nested template gets a new Builder and the
  // limit has to cover the whole tree.
  static int depth = 0;
  return depth;
}

// Carries the parsed document from prepareScene to buildScene; `file` is kept so that build errors
// can still name it.
struct PreparedJsonScene : PreparedScene {
  std::string file;
  Json doc;
};

// Extends a JSON path by one step: "/objects/0" and "name" give "/objects/0/name", and the empty
// path of a template's top level gives "/name".
std::string at(const std::string& base, const std::string& key) { return base + "/" + key; }

// Builds objects and collects references; references resolve once the whole file exists.
class Builder : public LoadContext {
 public:
  Builder(std::string file) : file_(std::move(file)) {}

  // Called back from inside a field's read. The target may come later in the file, so the request
  // is stored with a copy of currentPath_, which lets a failure in resolve() still name the field.
  void deferReference(std::string path, std::function<std::string(GameObject&)> resolve) override {
    refs_.push_back({std::move(path), currentPath_, std::move(resolve)});
  }

  std::unique_ptr<GameObject> buildObject(const Json& j, const std::string& where) {
    // Counts this call for as long as it runs. The destructor takes the level off again on every
    // return, so a failed build does not leave the shared depth raised for the next one.
    struct Level {
      Level() { ++objectDepth(); }
      ~Level() { --objectDepth(); }
    } level;
    // Level 100 is still built and level 101 refused. A template's top object counts one level
    // below the object that names it, because its build runs inside this call.
    if (objectDepth() > kMaxObjectDepth)
      return fail(where, "objects nest deeper than " + std::to_string(kMaxObjectDepth) + " levels");
    if (!j.is_object()) return fail(where, "expected an object, got " + jsonTypeName(j));
    static const char* known[] = {"name", "tag", "layer", "active", "position", "rotation", "scale",
                                  "prefab", "components", "children", "comment"};
    // Keys are checked before anything is created, so a misspelt key is an error instead of being
    // silently ignored.
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool ok = false;
      for (const char* k : known) ok = ok || it.key() == k;
      if (!ok) return fail(at(where, it.key()), "unknown key \"" + it.key() + "\"");
    }
    std::unique_ptr<GameObject> o;
    // The template is built first and the keys below are applied on top of it: name, layer,
    // position and the like replace its values, while components and children are added to those
    // it brings. Its own references were resolved inside build(), so giving it another name here
    // does not break them.
    if (j.contains("prefab")) {
      const Json& p = j["prefab"];
      if (!p.is_string()) return fail(at(where, "prefab"), "expected a template path, got " + jsonTypeName(p));
      std::string why;
      auto prefab = loadPrefab(p.get<std::string>(), why);
      if (!prefab) return fail(at(where, "prefab"), why);
      o = prefab->build(why);
      if (!o) return fail(at(where, "prefab"), why);
    } else {
      o = std::make_unique<GameObject>("GameObject");
    }
    if (auto it = j.find("name"); it != j.end()) {
      if (!it->is_string()) return fail(at(where, "name"), "expected a string, got " + jsonTypeName(*it));
      o->setName(it->get<std::string>());
    }
    if (auto it = j.find("tag"); it != j.end()) {
      if (!it->is_string()) return fail(at(where, "tag"), "expected a string, got " + jsonTypeName(*it));
      o->setTag(it->get<std::string>());
    }
    if (auto it = j.find("layer"); it != j.end()) {
      // -1 stands for "no layer yet": a value that is neither a string nor an integer, such as
      // true or 2.5, leaves it there and gets the range message below.
      int layer = -1;
      if (it->is_string()) {
        layer = layerFromName(it->get<std::string>());
        if (layer < 0) return fail(at(where, "layer"), "unknown layer \"" + it->get<std::string>() + "\"");
      } else if (it->is_number_integer()) {
        layer = it->get<int>();
      }
      if (layer < 0 || layer > 31) return fail(at(where, "layer"), "expected a layer name or a number 0..31");
      o->setLayer(layer);
    }
    if (auto it = j.find("active"); it != j.end()) {
      if (!it->is_boolean()) return fail(at(where, "active"), "expected true or false, got " + jsonTypeName(*it));
      o->setActive(it->get<bool>());
    }
    std::string e;
    if (auto it = j.find("position"); it != j.end()) {
      Vec3 v;
      // The position limit is checked only when the read succeeded, since || stops at the first
      // error text; `e` then holds whichever text caused the failure. The third argument is null
      // because a plain vector has no references to defer.
      if (!(e = FieldCodec<Vec3>::read(v, *it, nullptr)).empty() || !(e = checkPosition(v)).empty())
        return fail(at(where, "position"), e);
      o->setLocalPosition(v);
    }
    if (auto it = j.find("rotation"); it != j.end()) {
      Quat q;
      if (!(e = FieldCodec<Quat>::read(q, *it, nullptr)).empty()) return fail(at(where, "rotation"), e);
      o->setLocalRotation(q);
    }
    if (auto it = j.find("scale"); it != j.end()) {
      Vec3 v;
      if (!(e = FieldCodec<Vec3>::read(v, *it, nullptr)).empty()) return fail(at(where, "scale"), e);
      o->setLocalScale(v);
    }
    if (auto it = j.find("components"); it != j.end()) {
      if (!it->is_array()) return fail(at(where, "components"), "expected an array, got " + jsonTypeName(*it));
      for (size_t i = 0; i < it->size(); ++i)
        if (!buildComponent(*o, (*it)[i], at(at(where, "components"), std::to_string(i)))) return nullptr;
    }
    if (auto it = j.find("children"); it != j.end()) {
      if (!it->is_array()) return fail(at(where, "children"), "expected an array, got " + jsonTypeName(*it));
      for (size_t i = 0; i < it->size(); ++i) {
        auto child = buildObject((*it)[i], at(at(where, "children"), std::to_string(i)));
        if (!child) return nullptr;
        o->addChild(std::move(child));
      }
    }
    return o;
  }

  // Creates one component, attaches it to `o` and fills its fields. On failure the component may
  // already be attached with some fields written, so the caller must drop the whole object, as
  // buildObject does.
  bool buildComponent(GameObject& o, const Json& j, const std::string& where) {
    if (!j.is_object()) return failed(where, "expected a component object, got " + jsonTypeName(j));
    for (auto it = j.begin(); it != j.end(); ++it)
      if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields" && it.key() != "comment")
        return failed(at(where, it.key()), "unknown key \"" + it.key() + "\"");
    auto t = j.find("type");
    if (t == j.end() || !t->is_string()) return failed(at(where, "type"), "a component needs a type name");
    const TypeInfo* type = TypeRegistry::instance().byName(t->get<std::string>());
    if (!type) return failed(at(where, "type"), "unknown component type \"" + t->get<std::string>() + "\"");
    auto c = type->create();
    // Taken before `c` is moved into the object, because the fields are written after that move.
    Component& comp = *c;
    if (auto en = j.find("enabled"); en != j.end()) {
      if (!en->is_boolean()) return failed(at(where, "enabled"), "expected true or false");
      comp.setEnabled(en->get<bool>());
    }
    o.addComponent(std::move(c));
    if (auto fs = j.find("fields"); fs != j.end()) {
      if (!fs->is_object()) return failed(at(where, "fields"), "expected an object of field values");
      const Reflection* r = reflectionOf(type);
      for (auto it = fs->begin(); it != fs->end(); ++it) {
        const std::string fieldPath = at(at(where, "fields"), it.key());
        // A type without reflection has no fields to write, so each key under "fields" is then
        // reported as unknown.
        const FieldInfo* f = r ? r->field(it.key()) : nullptr;
        if (!f) return failed(fieldPath, "unknown field \"" + it.key() + "\" of " + type->name);
        // Must be set before read(), which may call deferReference and have this path copied into
        // the pending reference.
        currentPath_ = fieldPath;
        std::string e = f->read(comp, *it, this);
        if (!e.empty()) return failed(fieldPath, e);
      }
    }
    return true;
  }

  // After every root of the file exists.
  bool resolve(const std::vector<std::unique_ptr<GameObject>>& roots) {
    for (auto& r : refs_) {
      GameObject* target = nullptr;
      const size_t slash = r.path.find('/');
      const std::string head = r.path.substr(0, slash);
      for (auto& root : roots) {
        // Roots may share a name. When one of them lacks the rest of the path, the search goes on
        // to the next, so the first root that holds the whole path wins.
        if (root->name() != head) continue;
        target = slash == std::string::npos ? root.get() : root->findChild(r.path.substr(slash + 1));
        if (target) break;
      }
      if (!target) return failed(r.where, "no object \"" + r.path + "\" in this file");
      std::string e = r.resolve(*target);
      if (!e.empty()) return failed(r.where, e);
    }
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  struct PendingRef {
    std::string path;
    std::string where;
    std::function<std::string(GameObject&)> resolve;
  };

  // Gives buildObject a single expression that both records the error and returns null.
  std::unique_ptr<GameObject> fail(const std::string& where, const std::string& what) {
    failed(where, what);
    return nullptr;
  }
  // `what` may start with the JSON path inside the value ("/1: expected a number"): it joins
  // `where`, so that the message names the element.
  bool failed(const std::string& where, const std::string& what) {
    // The first error is kept and later ones are dropped, so the message names the original cause.
    if (!error_.empty()) return false;
    std::string w = where, text = what;
    // Moves each leading path from the text to `w`. With where "/objects/0/position" and what "/1:
    // expected a number" the result is "/objects/0/position/1" and "expected a number".
    while (text.size() > 1 && text.front() == '/') {
      const size_t colon = text.find(": ");
      if (colon == std::string::npos) break;
      w += text.substr(0, colon);
      text = text.substr(colon + 2);
    }
    error_ = file_ + ": " + (w.empty() ? "/" : w) + ": " + text;
    return false;
  }

  std::string file_;
  std::string currentPath_;
  std::vector<PendingRef> refs_;
  std::string error_;
};

// A parsed template. The document is kept unchanged, so each build() creates a separate tree of
// objects from it.
class JsonPrefab : public Prefab {
 public:
  JsonPrefab(std::string file, std::string path, Json doc)
      : file_(std::move(file)), path_(std::move(path)), doc_(std::move(doc)) {}

  std::unique_ptr<GameObject> build(std::string& error) const override {
    // Every nested load makes a new template object, so a template that contains itself
    // (directly or through others) is found by its file on the chain being built.
    auto& chain = templateChain();
    // If a.prefab uses b.prefab and that uses a.prefab again, the chain holds a and b when a comes
    // round, and the message lists a -> b -> a with their full file names.
    const bool cycle = std::find(chain.begin(), chain.end(), file_) != chain.end();
    if (cycle || chain.size() >= kMaxTemplateNesting) {
      std::string names;
      for (const std::string& f : chain) names += f + " -> ";
      error = (cycle ? "a template contains itself: " : "templates nest deeper than " +
                                                            std::to_string(kMaxTemplateNesting) + ": ") +
              names + file_;
      return nullptr;
    }
    // Stays on the chain through both buildObject and resolve. Each path from here reaches the
    // pop_back below; a return added in between would leave the file there and make its next build
    // look like a cycle.
    chain.push_back(file_);
    Builder b(file_);
    auto root = b.buildObject(doc_, "");
    // resolve() works on a list of roots, so the single root is put in one. An empty list
    // afterwards means failure, whether in building or in resolving.
    std::vector<std::unique_ptr<GameObject>> roots;
    if (root) {
      roots.push_back(std::move(root));
      if (!b.resolve(roots)) roots.clear();
    }
    chain.pop_back();
    if (roots.empty()) {
      error = b.error();
      return nullptr;
    }
    return std::move(roots.front());
  }
  const std::string& resourcePath() const override { return path_; }

 private:
  std::string file_;
  std::string path_;
  Json doc_;
};

}  // namespace

std::string checkPosition(const Vec3& p) {
  for (int i = 0; i < 3; ++i)
    if (!(std::abs(p[i]) <= kMaxCoordinate))
      return "/" + std::to_string(i) + ": a coordinate is at most 10000000 m from the origin, got " + std::to_string(p[i]);
  return {};
}

int layerFromName(const std::string& name) {
  const auto& t = layerTable();
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i] == name && !name.empty()) return static_cast<int>(i);
  // Reached only when the project does not list "Default" itself; a listed one keeps its listed
  // number.
  if (name == "Default") return 0;
  return -1;
}

bool parseJsonText(const std::string& text, const std::string& file, Json& out, std::string& error) {
  // The parser itself does not recurse, but copying, dumping and building objects from a value
  // do: a value nested deeper than any real file is refused before it can exhaust the stack.
  struct TooDeep {};
  auto depthGuard = [](int depth, Json::parse_event_t, Json&) {
    // Thrown out of the parser callback because returning false would only discard the value and
    // go on parsing.
    if (depth > kMaxJsonDepth) throw TooDeep{};
    return true;
  };
  try {
    out = Json::parse(text, depthGuard, true, /*ignore_comments=*/true);
  } catch (const TooDeep&) {
    error = file + ": values nest deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return false;
  } catch (const Json::parse_error& e) {
    std::string what = e.what();
    // nlohmann's text starts with "[json.exception.parse_error.101] parse error at line..."; keep
    // the part that helps a content author.
    const size_t colon = what.find(": ", what.find("parse error"));
    // The parser counts bytes from 1 and lineAndColumn from 0, hence the minus one; 0 is kept as
    // it is so that the unsigned value cannot wrap.
    error = file + ": " + lineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0) + ": malformed JSON" +
            (colon != std::string::npos ? " (" + what.substr(colon + 2) + ")" : "");
    return false;
  } catch (const Json::exception& e) {
    // Out-of-range numbers ("1e400") and the like.
    std::string what = e.what();
    const size_t close = what.find("] ");
    error = file + ": " + (close != std::string::npos ? what.substr(close + 2) : what);
    return false;
  }
  return true;
}

bool readJsonFile(const std::string& file, Json& out, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file + ": cannot be read";
    return false;
  }
  // Read at most one byte past the limit, so that an endless stream (/dev/zero) stops too.
  std::string text;
  char chunk[65536];
  // The loop goes on at exactly the limit, so a longer file is noticed instead of being cut off. A
  // file of exactly 33554432 bytes gets one more read that adds nothing, and is accepted.
  while (in && text.size() <= kMaxJsonFileBytes) {
    in.read(chunk, sizeof chunk);
    // The last read usually comes up short and sets the stream's fail state, yet its bytes count:
    // gcount() tells how many arrived.
    text.append(chunk, static_cast<size_t>(in.gcount()));
  }
  if (text.size() > kMaxJsonFileBytes) {
    error = file + ": larger than " + std::to_string(kMaxJsonFileBytes >> 20) + " MiB, too large for a content or input file";
    return false;
  }
  return parseJsonText(text, file, out, error);
}

bool buildObjects(const Json& objects, const std::string& file, const std::string& base,
                  std::vector<std::unique_ptr<GameObject>>& roots, std::string& error) {
  roots.clear();
  // One Builder serves the whole array, so an object may refer to any root of the file, including
  // later ones. On failure `roots` is left empty.
  Builder b(file);
  if (!objects.is_array()) {
    error = file + ": " + base + ": expected an array of objects";
    return false;
  }
  for (size_t i = 0; i < objects.size(); ++i) {
    auto o = b.buildObject(objects[i], base + "/" + std::to_string(i));
    if (!o) {
      roots.clear();
      error = b.error();
      return false;
    }
    roots.push_back(std::move(o));
  }
  if (!b.resolve(roots)) {
    roots.clear();
    error = b.error();
    return false;
  }
  return true;
}

std::unique_ptr<JsonContent> JsonContent::open(const std::string& dir, std::string& error) {
  Json p;
  const std::string file = dir + "/project.json";
  if (!readJsonFile(file, p, error)) return nullptr;
  auto c = fromJson(p, dir, error);
  if (!c) return nullptr;
  // The shared layer names and the content folder change only after the project has passed its
  // checks, so a failed open leaves the previous ones in place.
  layerTable() = c->layers_;
  Resources::setContentDir(dir);
  return c;
}

std::unique_ptr<JsonContent> JsonContent::fromJson(const Json& p, const std::string& dir, std::string& error) {
  auto c = std::unique_ptr<JsonContent>(new JsonContent());
  c->dir_ = dir;
  const std::string file = dir + "/project.json";
  auto bad = [&](const std::string& where, const std::string& what) {
    error = file + ": " + where + ": " + what;
    return nullptr;
  };
  if (!p.is_object()) return bad("/", "expected an object");
  // A missing key counts as success and leaves the list empty, which is why "scenes" gets its own
  // check for at least one entry. False means the value is not an array of strings.
  auto readNames = [&](const char* key, std::vector<std::string>& out) -> bool {
    auto it = p.find(key);
    if (it == p.end()) return true;
    if (!it->is_array()) return false;
    for (auto& s : *it) {
      if (!s.is_string()) return false;
      out.push_back(s.get<std::string>());
    }
    return true;
  };
  if (!readNames("scenes", c->scenes_)) return bad("/scenes", "expected an array of scene names");
  if (c->scenes_.empty()) return bad("/scenes", "the build list needs at least one scene");
  if (!readNames("qualityLevels", c->quality_)) return bad("/qualityLevels", "expected an array of names");
  if (!readNames("layers", c->layers_) || c->layers_.size() > 32) return bad("/layers", "expected up to 32 names");
  if (auto it = p.find("defaultQualityLevel"); it != p.end()) {
    // Compared as 64-bit before the narrowing to int below. With three quality levels 0 to 2 are
    // accepted; without a list there is no upper bound but INT32_MAX.
    if (!it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > INT32_MAX ||
        (!c->quality_.empty() && it->get<int64_t>() >= static_cast<int64_t>(c->quality_.size())))
      return bad("/defaultQualityLevel", "expected the index of a quality level");
    c->defaultQuality_ = it->get<int>();
  }
  if (auto it = p.find("settings"); it != p.end()) c->settings_ = *it;
  return c;
}

const Json& JsonContent::settings(const std::string& area) const {
  // Static because the function returns a reference, which must stay valid after the call.
  static const Json none;
  if (!settings_.is_object()) return none;
  auto it = settings_.find(area);
  return it == settings_.end() ? none : *it;
}

// Reads and parses the scene without creating objects. Whether "objects" really is an array is
// checked later, in buildObjects.
std::shared_ptr<PreparedScene> JsonContent::prepareScene(const std::string& name, std::string& error) {
  auto s = std::make_shared<PreparedJsonScene>();
  s->name = name;
  s->file = dir_ + "/scenes/" + name + ".scene";
  if (!readJsonFile(s->file, s->doc, error)) return nullptr;
  if (!s->doc.is_object() || !s->doc.contains("objects")) {
    error = s->file + ": /: a scene is an object with an \"objects\" array";
    return nullptr;
  }
  return s;
}

bool JsonContent::buildScene(const PreparedScene& scene, std::vector<std::unique_ptr<GameObject>>& roots,
                             std::string& error) {
  // The cast is unchecked: `scene` must come from prepareScene, which also made sure that
  // "objects" exists. Indexing a const document with a missing key is undefined.
  const auto& s = static_cast<const PreparedJsonScene&>(scene);
  return buildObjects(s.doc["objects"], s.file, "/objects", roots, error);
}

void registerPrefabLoader() {
  Resources::addLoader<Prefab>(
      ".prefab", [](const std::string& file, const std::string& path, std::string& error) -> std::shared_ptr<Prefab> {
        Json doc;
        if (!readJsonFile(file, doc, error)) return nullptr;
        auto p = std::make_shared<JsonPrefab>(file, path, std::move(doc));
        // Build once now so that a broken template is reported where it is named.
        if (!p->build(error)) return nullptr;
        return p;
      });
}

std::shared_ptr<Prefab> loadPrefab(const std::string& path, std::string& error) {
  return Resources::load<Prefab>(path, error);
}

namespace {
std::string& pendingContentError() {
  static std::string e;
  return e;
}
}  // namespace

void reportContentError(const std::string& message) {
  logInfo(message);
  // Only the first message is kept until takeContentError empties the slot; later ones still reach
  // the log.
  if (pendingContentError().empty()) pendingContentError() = message;
}

std::string takeContentError() { return std::exchange(pendingContentError(), std::string()); }

namespace {
// Field writes from outside a file (scripted input, the developer overlay): references name
// objects by their path in the running scene.
class LiveContext : public LoadContext {
 public:
  // The objects exist already, so the reference is resolved at once instead of being stored. The
  // path may carry an id, as in "Canvas/HUD#5", because resolveObject reads it. A failure lands in
  // `error`, which setField returns.
  void deferReference(std::string path, std::function<std::string(GameObject&)> resolve) override {
    if (!Engine::hasCurrent()) {
      error = "no object \"" + path + "\"";
      return;
    }
    GameObject* o = resolveObject(engine(), path, error);
    if (o) error = resolve(*o);
  }
  std::string error;
};
}  // namespace

std::string setField(Component& c, std::string_view field, const Json& value) {
  const Reflection* r = reflectionOf(c);
  const FieldInfo* f = r ? r->field(field) : nullptr;
  if (!f) return "no field \"" + std::string(field) + "\"";
  LiveContext ctx;
  std::string e = f->read(c, value, &ctx);
  // An error from reading the value comes first; otherwise the outcome of a reference inside it is
  // returned.
  return e.empty() ? ctx.error : e;
}

}  // namespace nm
