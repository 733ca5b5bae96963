// The music player on a headless engine with the loopback device.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "audio/music_script.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/register_audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace nm {
namespace {

// Drives musicScript frame by frame on a headless engine and watches its AudioSource to see when a
// clip starts, ends or starts again. The fixture's build has to run before its other helpers: it
// makes the engine, seeds the random source and fills the player's list and `all` with the same
// shared clips. Because every clip is equally silent, playing() tells them apart by pointer and
// not by content.
std::shared_ptr<AudioClip> silence(double seconds) {
  return std::make_shared<AudioClip>(std::vector<int16_t>(static_cast<size_t>(seconds * 44100)), 1, 44100);
}

class MusicPlayer : public ::testing::Test {
 protected:
  // A music object with `clips` clips of `seconds` each.
  void build(int clips, double seconds = 0.5, uint64_t seed = 7) {
    engine = std::make_unique<Engine>();
    // Seeded before any frame runs, so the player's first pick is the first draw from this seed.
    engine->random().setSeed(seed);
    AudioSettings s;
    s.headless = true;
    addAudioSystem(*engine, s);
    GameObject* o = engine->createObject("Music");
    source = &o->addComponent<AudioSource>();
    source->spatial = false;
    source->music = true;
    player = &o->addComponent<musicScript>();
    for (int i = 0; i < clips; ++i) {
      all.push_back(silence(seconds));
      player->musicClips.push_back(Asset<AudioClip>{"Music/track" + std::to_string(i + 1), all.back()});
    }
  }
  int playing() const {
    for (size_t i = 0; i < all.size(); ++i)
      if (source->clip.ptr == all[i]) return static_cast<int>(i);
    return -1;
  }
  void frame() { engine->frame(1.0 / 60); }

  std::unique_ptr<Engine> engine;
  AudioSource* source = nullptr;
  musicScript* player = nullptr;
  std::vector<std::shared_ptr<AudioClip>> all;
};

TEST_F(MusicPlayer, StartsAClipWhenTheSceneStarts) {
  build(3);
  EXPECT_FALSE(source->isPlaying());
  frame();
  EXPECT_TRUE(source->isPlaying());
  EXPECT_GE(playing(), 0);
}

TEST_F(MusicPlayer, EveryClipIsChosenFromTheEngineRandomSource) {
  struct Case {
    int clips;
    uint64_t seed;
  };
  const Case cases[] = {{3, 1}, {3, 99}, {2, 5}, {5, 12345}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.clips) + " clips, seed " + std::to_string(c.seed));
    // build appends to `all`, so without this the second case's first clip would be found at index
    // 3 and not 0.
    all.clear();
    build(c.clips, 0.5, c.seed);
    // Stays in step only while each start takes exactly one range(0, clips) draw from the engine's
    // source; any further draw there shifts every later comparison.
    Random expected(c.seed);  // the same draws the player makes on the engine's source
    std::vector<int> counts(c.clips, 0);
    // An even spread gives each clip 150 picks, for example 450 draws over 3 clips; the bounds
    // below allow 50 either way.
    const int draws = 150 * c.clips;
    frame();
    for (int i = 0; i < draws; ++i) {
      ASSERT_TRUE(source->isPlaying());
      const int picked = playing();
      ASSERT_EQ(picked, expected.range(0, c.clips)) << "draw " << i;
      ++counts[picked];
      source->stop();  // stopped from outside: the next frame starts another clip
      frame();
    }
    for (int k = 0; k < c.clips; ++k) {
      EXPECT_GT(counts[k], 100) << "clip " << k << " was chosen " << counts[k] << " times in " << draws;
      EXPECT_LT(counts[k], 200) << "clip " << k;
    }
  }
}

TEST_F(MusicPlayer, RestartsInTheFrameAfterItsSourceIsStopped) {
  // Five-second clips cannot end by themselves within these few frames.
  build(3, 5.0);
  frame();
  frame();
  const double t = source->time();
  EXPECT_GT(t, 0.01);
  source->stop();
  EXPECT_FALSE(source->isPlaying());
  frame();
  EXPECT_TRUE(source->isPlaying());
  EXPECT_LT(source->time(), t) << "the new clip did not start from its beginning";
}

TEST_F(MusicPlayer, OneClipRestartsWhenItEnds) {
  build(1, 0.2);  // 12 frames of music
  frame();
  ASSERT_EQ(playing(), 0);
  int restarts = 0;
  // The restarting frame below already plays one of the clip's 12 frames, so a cycle takes about
  // 11 passes and 60 passes give about 5 restarts.
  for (int i = 0; i < 60; ++i) {
    frame();
    if (source->isPlaying()) continue;
    // The clip ended in this frame's mix; the next frame starts it again from the top.
    frame();
    ASSERT_TRUE(source->isPlaying()) << "frame " << i << ": the music did not restart";
    EXPECT_EQ(playing(), 0);
    // At most one frame of playback has passed since the restart.
    EXPECT_LT(source->time(), 1.5 / 60);
    ++restarts;
  }
  EXPECT_GE(restarts, 4);
}

TEST_F(MusicPlayer, MissingClipsOrSourceAreLoggedOnce) {
  setLogToStderr(false);
  clearLog();
  build(0);
  // Five frames, so a message repeated each frame would break the count of two lines below.
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_FALSE(source->isPlaying());
  GameObject* bare = engine->createObject("Bare music");
  musicScript& lone = bare->addComponent<musicScript>();
  lone.musicClips.push_back(Asset<AudioClip>{"Music/track1", silence(1)});
  for (int i = 0; i < 5; ++i) frame();
  // Switched back before the assertions, since a failed ASSERT leaves the test at once.
  setLogToStderr(true);
  ASSERT_EQ(logLines().size(), 2u);
  EXPECT_NE(logLines()[0].find("\"Music\": musicClips is empty"), std::string::npos) << logLines()[0];
  EXPECT_NE(logLines()[1].find("\"Bare music\": no AudioSource"), std::string::npos) << logLines()[1];
}

}  // namespace
}  // namespace nm
