// Playback through the loopback device: the clip advances with the engine's frames.
#include "audio_fixture.h"
#include "platform/core/log.h"

namespace nm::test {
namespace {

TEST_F(AudioWorld, HeadlessRunUsesTheLoopbackDevice) {
  EXPECT_EQ(audio->device().kind(), AudioDevice::Kind::Loopback);
}

TEST_F(AudioWorld, IsPlayingTurnsFalseWhenAClipEnds) {
  // 0.25 s at 60 frames a second: 15 frames of sound.
  AudioSource& s = source(toneClip(0.25));
  s.play();
  EXPECT_TRUE(s.isPlaying());
  frames(14);
  EXPECT_TRUE(s.isPlaying()) << "ended early, after " << audio->device().framesMixed() << " frames of sound";
  frames(2);
  EXPECT_FALSE(s.isPlaying());
  frames(1);
  EXPECT_EQ(audio->activeVoices(), 0) << "an ended clip keeps its voice";
}

TEST_F(AudioWorld, ALoopingClipKeepsPlaying) {
  AudioSource& s = source(toneClip(0.1));
  s.loop = true;
  s.play();
  frames(60);
  EXPECT_TRUE(s.isPlaying());
  s.loop = false;  // sent at the end of the frame; the current pass is the last
  frames(10);
  EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioWorld, PitchScalesPlaybackTime) {
  struct Case {
    float pitch;
    double frameLength;
  };
  // Odd frame lengths exercise the carrying of sample fractions from frame to frame.
  const Case cases[] = {{1.0f, 1.0 / 60}, {1.5f, 1.0 / 60}, {1.5f, 1.0 / 47}, {2.0f, 1.0 / 30}, {0.5f, 1.0 / 60}};
  const int64_t clipFrames = 22050;  // 0.5 s
  for (const Case& c : cases) {
    SCOPED_TRACE("pitch " + std::to_string(c.pitch) + ", frame " + std::to_string(c.frameLength));
    make({});
    AudioSource& s = source(flatClip(clipFrames));
    s.pitch = c.pitch;
    s.play();
    const int n = framesUntilStopped(s, c.frameLength);
    const double expected = clipFrames / c.pitch;  // in mixed frames
    // The sample-exact end: the last frame that still sounds.
    EXPECT_NEAR(static_cast<double>(lastSounding()), expected, 8.0);
    // And isPlaying turns false in the frame that mixes past the end.
    const double framesPerStep = 44100 * c.frameLength;
    EXPECT_GE(n * framesPerStep, expected - 8);
    EXPECT_LE(n * framesPerStep, expected + framesPerStep + 8);
  }
}

TEST_F(AudioWorld, PitchChangedWhilePlayingTakesEffect) {
  AudioSource& s = source(flatClip(44100));  // 1 s
  s.play();
  frames(30);  // 0.5 s at pitch 1
  s.pitch = 1.5f;
  frames(1);
  const double leftAtChange = 0.5 - 1.0 / 60;  // the changing frame itself still ran at 1
  const int n = framesUntilStopped(s, 1.0 / 60);
  EXPECT_NEAR(n / 60.0, leftAtChange / 1.5, 1.5 / 60);
}

TEST_F(AudioWorld, StopPauseAndResume) {
  AudioSource& s = source(toneClip(1.0));
  s.play();
  frames(12);
  const double at = s.time();
  EXPECT_NEAR(at, 0.2, 0.02);
  s.pause();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_TRUE(s.isPaused());
  frames(30);
  EXPECT_DOUBLE_EQ(s.time(), at) << "a paused source moved on";
  EXPECT_EQ(audio->activeVoices(), 1) << "a paused source keeps its voice";
  s.unPause();
  EXPECT_TRUE(s.isPlaying());
  frames(6);
  EXPECT_NEAR(s.time(), at + 0.1, 0.02);
  s.stop();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_FALSE(s.isPaused());
  EXPECT_EQ(audio->activeVoices(), 0);
  s.play();  // from the start again
  EXPECT_TRUE(s.isPlaying());
  EXPECT_LT(s.time(), 0.01);
}

TEST_F(AudioWorld, SoundHoldsWhileTheAppIsSuspended) {
  AudioSource& s = source(toneClip(0.5));
  Vec3 where(3, 0, 0);
  audio->playClipAtPoint(toneClip(0.5), where);
  s.play();
  frames(15);
  engine->setSuspended(true);
  const int64_t mixedBefore = audio->device().framesMixed();
  frames(120);
  EXPECT_TRUE(s.isPlaying()) << "suspension ended the clip";
  EXPECT_EQ(audio->device().framesMixed(), mixedBefore) << "sound went on while suspended";
  EXPECT_EQ(audio->activeVoices(), 2);
  engine->setSuspended(false);
  EXPECT_TRUE(s.isPlaying());
  const int n = framesUntilStopped(s, 1.0 / 60);
  EXPECT_NEAR(n, 15, 1);
  frames(1);
  EXPECT_EQ(audio->activeVoices(), 0) << "the one-shot did not end after the suspension";
}

// Started while the app is suspended (a sound of an ad's reward, say), sounds wait and play in
// full once it is back; later ones of the suspension find no voice rather than cut them off.
TEST_F(AudioWorld, SoundsStartedWhileSuspendedWaitForTheApp) {
  AudioSettings two;
  two.maxVoices = 2;
  make(two);
  camera();
  engine->setSuspended(true);
  const int64_t atSuspend = audio->device().framesMixed();
  AudioSource& late = source(toneClip(0.25));
  late.play();
  audio->playClipAtPoint(toneClip(0.25), Vec3(3, 0, 0));
  audio->playClipAtPoint(toneClip(0.25), Vec3(0, 0, 1));  // nearer, but no voice is free
  EXPECT_NEAR(std::max(audio->device().heardLevel(0), audio->device().heardLevel(1)), 1 / 3.0f, 1e-3)
      << "the one at 3 m keeps its voice";
  frames(60);
  EXPECT_EQ(audio->device().framesMixed(), atSuspend);
  EXPECT_EQ(audio->activeVoices(), 2) << "nothing started while suspended may end unheard";
  engine->setSuspended(false);
  EXPECT_NEAR(framesUntilStopped(late, 1.0 / 60), 15, 1);
  EXPECT_GT(rms(0) + rms(1), 0.05);
  frames(1);
  EXPECT_EQ(audio->activeVoices(), 0);
}

TEST_F(AudioWorld, PlayOnAwakeAndDisabling) {
  GameObject* o = engine->createObject("Engine sound");
  auto prefab = std::make_unique<GameObject>("Detached");
  AudioSource& awake = prefab->addComponent<AudioSource>();
  awake.clip = Asset<AudioClip>{"loop", toneClip(0.2)};
  awake.loop = true;
  GameObject* live = engine->attach(std::move(prefab));
  EXPECT_TRUE(awake.isPlaying()) << "playOnAwake did not start the clip";
  live->setActive(false);
  EXPECT_FALSE(awake.isPlaying()) << "switching the object off left it playing";
  EXPECT_EQ(audio->activeVoices(), 0);
  live->setActive(true);
  EXPECT_TRUE(awake.isPlaying());
  engine->destroy(live);
  frames(1);
  EXPECT_EQ(audio->activeVoices(), 0) << "a destroyed source kept its voice";
  (void)o;
}

TEST_F(AudioWorld, OneShotsPlayOnceAndGiveTheirVoiceBack) {
  camera();
  audio->playClipAtPoint(flatClip(4410), Vec3(0, 0, 1));
  audio->playClipAtPoint(nullptr, Vec3(0));  // nothing to play: ignored
  EXPECT_EQ(audio->activeVoices(), 1);
  frames(5);  // 0.083 s of 0.1 s
  EXPECT_EQ(audio->activeVoices(), 1);
  frames(3);
  EXPECT_EQ(audio->activeVoices(), 0);
  // Full volume at the listener: the flat level reaches the mix (shared between the two sides).
  EXPECT_GT(rms(0, 100, 4000) + rms(1, 100, 4000), 0.45);
}

// A freed voice keeps the buffer of the clip it last played, for the next start of that clip:
// it must still play the clip it is given, from its start, and a clip that goes away while a
// free voice holds it must leave that voice usable.
TEST_F(AudioWorld, AVoiceKeepingItsLastClipPlaysWhatItIsGiven) {
  AudioSettings one;
  one.maxVoices = 1;
  make(one);
  camera();
  struct Shot {
    std::shared_ptr<AudioClip> clip;
    double level;
  };
  // Both sides together carry about 1.19 times a centred clip's level.
  auto heard = [&](size_t from, size_t to) { return (rms(0, from, to) + rms(1, from, to)) / 1.19; };
  auto loud = flatClip(4410, 0.5), quiet = flatClip(4410, 0.1);
  std::vector<Shot> shots = {{loud, 0.5}, {loud, 0.5}, {quiet, 0.1}, {loud, 0.5}};
  for (const Shot& shot : shots) {
    SCOPED_TRACE(shot.level);
    const size_t from = mixed.size() / 2;
    audio->playClipAtPoint(shot.clip, Vec3(0, 0, 1));
    ASSERT_EQ(audio->activeVoices(), 1);
    frames(5);  // 0.083 s of the clip's 0.1 s: a start from the middle would have ended
    EXPECT_EQ(audio->activeVoices(), 1);
    EXPECT_NEAR(heard(from + 100, from + 4000), shot.level, shot.level * 0.1);
    frames(3);
    EXPECT_EQ(audio->activeVoices(), 0);
  }
  shots.clear();  // the loud clip goes while the free voice still holds its buffer
  loud.reset();
  const size_t from = mixed.size() / 2;
  audio->playClipAtPoint(flatClip(4410, 0.3), Vec3(0, 0, 1));
  frames(4);
  EXPECT_NEAR(heard(from + 100, from + 2000), 0.3, 0.03);
}

TEST_F(AudioWorld, RunningOutOfVoicesIsLoggedOnce) {
  AudioSettings few;
  few.maxVoices = 2;
  make(few);
  clearLog();
  setLogToStderr(false);
  AudioSource& a = source(toneClip(1));
  AudioSource& b = source(toneClip(1));
  AudioSource& c = source(toneClip(1));
  a.play();
  b.play();
  c.play();
  audio->playClipAtPoint(toneClip(1), Vec3(0));
  setLogToStderr(true);
  EXPECT_TRUE(a.isPlaying());
  EXPECT_TRUE(b.isPlaying());
  EXPECT_FALSE(c.isPlaying());
  ASSERT_EQ(logLines().size(), 1u);
  EXPECT_NE(logLines()[0].find("voices are busy"), std::string::npos) << logLines()[0];
  a.stop();
  c.play();
  EXPECT_TRUE(c.isPlaying()) << "a freed voice was not reused";
}

TEST_F(AudioWorld, SourceWithoutClipOrSystemDoesNothing) {
  AudioSource& s = source(nullptr);
  s.play();
  EXPECT_FALSE(s.isPlaying());
  Engine bare;  // no audio system on this engine
  GameObject* o = bare.createObject("Silent");
  AudioSource& t = o->addComponent<AudioSource>();
  t.clip = Asset<AudioClip>{"tone", toneClip(0.1)};
  t.play();
  EXPECT_FALSE(t.isPlaying());
  bare.frame(1.0 / 60);
}

}  // namespace
}  // namespace nm::test
