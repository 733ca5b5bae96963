// The music player as a scene names it: registered types, clips by resource path from the
// generated music, and content errors that name the file and the field.
#include <gtest/gtest.h>

#include "audio/music_script.h"
#include "audio/register_game_audio.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/register_audio.h"
#include "platform/core/engine.h"
#include "platform/data/content.h"

namespace nm {
namespace {

// Builds a music object from JSON with buildObjects, as a scene load would, and checks what plays
// on success and what the error says on failure. SetUp registers the platform and game component
// types and points Resources at the generated content, because type names and clip paths are
// looked up while the objects are built. TearDown empties the resource cache so that one test's
// clips do not carry over to the next.
class MusicContent : public ::testing::Test {
 protected:
  void SetUp() override {
    registerAudioTypes();
    registerGameAudioTypes();
    Resources::setContentDir(NEARMISS_GENERATED_CONTENT);
  }
  void TearDown() override { Resources::clearCache(); }

  // sourceFields is merged over the defaults, so a case can replace a value or add an unknown
  // field. The clips value goes in as given, even when it is not an array.
  static Json musicObject(Json clips, Json sourceFields = Json::object()) {
    // With playOnAwake off, a source found playing was started by the script.
    Json source = {{"spatial", false}, {"music", true}, {"playOnAwake", false}};
    source.update(sourceFields);
    return Json::array({{{"name", "Music"},
                         {"components",
                          {{{"type", "AudioSource"}, {"fields", source}},
                           {{"type", "musicScript"}, {"fields", {{"musicClips", clips}}}}}}}});
  }
};

TEST_F(MusicContent, PlaysTheGeneratedTracksNamedByTheScene) {
  std::vector<std::unique_ptr<GameObject>> roots;
  std::string error;
  const Json clips = {"Music/nightDrive", "Music/redline", "Music/sunsetCruise"};
  ASSERT_TRUE(buildObjects(musicObject(clips), "music.scene", "/objects", roots, error)) << error;
  Engine engine;
  AudioSettings settings;
  settings.headless = true;
  addAudioSystem(engine, settings);
  // The engine takes ownership here, which leaves roots[0] null; use the returned pointer from now
  // on.
  GameObject* music = engine.attach(std::move(roots[0]));
  engine.frame(1.0 / 60);
  AudioSource* source = music->getComponent<AudioSource>();
  ASSERT_TRUE(source);
  EXPECT_TRUE(source->isPlaying());
  ASSERT_TRUE(source->clip);
  EXPECT_GE(source->clip->length(), 60.0);
  const std::string chosen = source->clip.path;
  EXPECT_TRUE(chosen == "Music/nightDrive" || chosen == "Music/redline" || chosen == "Music/sunsetCruise") << chosen;
}

TEST_F(MusicContent, BadContentNamesTheFileAndTheField) {
  struct Case {
    const char* name;
    Json objects;
    const char* expected;
  };
  const Case cases[] = {
      {"missing clip", musicObject({"Music/nightDrive", "Music/none"}), "Music/none"},
      {"clip list is not an array", musicObject("Music/nightDrive"), "musicClips"},
      {"pitch is text", musicObject(Json::array(), {{"pitch", "high"}}), "pitch"},
      {"unknown source field", musicObject(Json::array(), {{"doppler", 1}}), "doppler"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<GameObject>> roots;
    std::string error;
    EXPECT_FALSE(buildObjects(c.objects, "music.scene", "/objects", roots, error));
    EXPECT_NE(error.find("music.scene"), std::string::npos) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    // A failed build must hand back no half-built objects.
    EXPECT_TRUE(roots.empty());
  }
}

}  // namespace
}  // namespace nm
