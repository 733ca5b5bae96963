// Objects made from one template share a name and a path: the dump gives each an id, references
// to them dump as "path#id", and scripted input names them by id.
#include <set>
#include <string>
#include <vector>

#include "game_binary.h"

namespace nm::test {
namespace {

using Json = nlohmann::json;

// The scene offers two kinds of doubt: two objects from one template with the same path `Twin`,
// and two `Inner` objects with different paths but the same plain name. Holder carries the
// references that the scripts set.
struct ObjectIds : GameBinaryTest {
  void SetUp() override {
    // The base has to run first: it deletes and refills the folder, so anything written before it
    // would be lost.
    GameBinaryTest::SetUp();
    write(content() / "Twins/twin.prefab", R"({"name": "Twin", "components": [{"type": "CarControl"}]})");
    write(content() / "scenes/twins.scene", R"({"objects": [
      {"prefab": "Twins/twin"},
      {"prefab": "Twins/twin"},
      {"name": "Holder", "components": [{"type": "CarControl"}]},
      {"name": "Left", "children": [{"name": "Inner"}]},
      {"name": "Right", "children": [{"name": "Inner"}]}]})");
    write(content() / "project.json", R"({"scenes": ["twins"]})");
  }
  // An empty string makes the script `[]`, a run without events. Each call overwrites the script
  // of the one before.
  Result runWith(const std::string& events) {
    write(tmp / "input.json", "[" + events + "]");
    return run("--frames 2 --scene twins --input " + (tmp / "input.json").string() + " --dump " +
               (tmp / "dump.json").string());
  }
  Json dump() { return Json::parse(read(tmp / "dump.json")); }
  // Keeps the dump's order, which lets the twins of two dumps be compared by position. The
  // pointers lead into `d`, so it has to outlive them.
  static std::vector<const Json*> at(const Json& d, const std::string& path) {
    std::vector<const Json*> out;
    for (const Json& o : d["objects"])
      if (o["path"] == path) out.push_back(&o);
    return out;
  }
  static const Json& fields(const Json& o) { return o["components"][0]["fields"]; }
};

TEST_F(ObjectIds, TwinsFromOneTemplateAreNamedById) {
  ASSERT_EQ(runWith("").code, 0);
  const Json first = dump();
  std::set<uint64_t> ids;
  // The set drops repeats, so its size equals the number of objects just when no id occurs twice.
  for (const Json& o : first["objects"]) ids.insert(o.at("id").get<uint64_t>());
  EXPECT_EQ(ids.size(), first["objects"].size()) << "every object has its own id";
  const auto twins = at(first, "Twin");
  ASSERT_EQ(twins.size(), 2u);
  const std::string a = std::to_string(twins[0]->at("id").get<uint64_t>());
  const std::string b = std::to_string(twins[1]->at("id").get<uint64_t>());
  const std::string holder = std::to_string(at(first, "Holder")[0]->at("id").get<uint64_t>());
  const std::string left = std::to_string(at(first, "Left/Inner")[0]->at("id").get<uint64_t>());
  const std::string right = std::to_string(at(first, "Right/Inner")[0]->at("id").get<uint64_t>());

  // A repeated run makes the same objects with the same ids: a script may use the ids it saw.
  const Result r = runWith(R"({"frame": 0, "set": {"object": "Twin#)" + b + R"(", "field": "hitPoints", "value": 7}},
    {"frame": 0, "set": {"object": "#)" + a + R"(", "field": "hitPoints", "value": 3}},
    {"frame": 0, "set": {"object": "Holder", "field": "fire", "value": "Twin#)" + b + R"("}},
    {"frame": 0, "set": {"object": "Holder", "field": "smoke", "value": "Holder"}})");
  ASSERT_EQ(r.code, 0) << r.out;
  const Json d = dump();
  const auto after = at(d, "Twin");
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0]->at("id"), twins[0]->at("id"));
  // The first twin was named as `#id` and the second as `Twin#id`, so both forms are covered. The
  // script writes to the second twin first, and the values differ, so a write that reached the
  // wrong twin would show as 3 and 7 swapped or one of them missing.
  EXPECT_EQ(fields(*after[0])["hitPoints"], 3);
  EXPECT_EQ(fields(*after[1])["hitPoints"], 7);
  const Json& held = fields(*at(d, "Holder")[0]);
  EXPECT_EQ(held["fire"], "Twin#" + b) << "an ambiguous path dumps with the id";
  EXPECT_EQ(held["smoke"], "Holder") << "a path that names one object dumps as the path";
  // No event set this reference, and an empty reference dumps as null, not as an empty path.
  EXPECT_TRUE(held["closeMoney"].is_null());

  // Each event is the first of its script, hence the `/0` looked for below. `Twin#` with Holder's
  // id shows that an existing id is not enough: the path before the `#` has to match its object.
  // 999999 stands for an id that no object has.
  struct Case {
    std::string event;
    std::string message;
  } errors[] = {
      {R"({"frame": 0, "set": {"object": "Twin", "field": "hitPoints", "value": 1}})",
       "\"Twin\" names 2 objects (ids " + a + ", " + b + "): name one as \"Twin#id\""},
      {R"({"frame": 0, "set": {"object": "Holder", "field": "fire", "value": "Twin"}})", "\"Twin\" names 2 objects"},
      {R"({"frame": 0, "click": "Twin"})", "\"Twin\" names 2 objects"},
      // A plain name that is no root path is ambiguous in the same way.
      {R"({"frame": 0, "set": {"object": "Inner", "position": [0, 0, 0]}})",
       "\"Inner\" names 2 active objects (Left/Inner#" + left + ", Right/Inner#" + right + ")"},
      {R"({"frame": 0, "set": {"object": "Twin#)" + holder + R"(", "field": "hitPoints", "value": 1}})",
       "the object with id " + holder + " is \"Holder\", not \"Twin\""},
      {R"({"frame": 0, "set": {"object": "#999999", "field": "hitPoints", "value": 1}})", "no object with id 999999"},
      {R"({"frame": 0, "set": {"object": "Twin#x", "field": "hitPoints", "value": 1}})", "an id after \"#\" is a whole number"},
  };
  for (const Case& c : errors) {
    SCOPED_TRACE(c.event);
    const Result e = runWith(c.event);
    EXPECT_EQ(e.code, 1) << e.out;
    EXPECT_NE(e.out.find("input.json: /0: "), std::string::npos) << e.out;
    EXPECT_NE(e.out.find(c.message), std::string::npos) << e.out;
  }
}

}  // namespace
}  // namespace nm::test
