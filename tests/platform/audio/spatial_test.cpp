// Where sounds come from, how loud they are, and what the capture file holds.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "audio_fixture.h"

namespace nm::test {
namespace {

struct SideCase {
  const char* name;
  Vec3 source;
  Vec3 cameraAngles;
  int louder;  // 0 left, 1 right
};

TEST_F(AudioWorld, SourcesSoundFromTheirSideOfTheCamera) {
  const SideCase cases[] = {
      {"right of a camera looking along +z", {5, 0, 0}, {0, 0, 0}, 1},
      {"left of a camera looking along +z", {-5, 0, 0}, {0, 0, 0}, 0},
      {"+x for a camera turned to look along -z", {5, 0, 0}, {0, 180, 0}, 0},
      {"-z, on the right of a camera looking along +x", {0, 0, -5}, {0, 90, 0}, 1},
  };
  for (const SideCase& c : cases) {
    SCOPED_TRACE(c.name);
    make({});
    camera(Vec3(0), c.cameraAngles);
    AudioSource& s = source(toneClip(0.5), c.source, /*spatial=*/true);
    s.play();
    frames(10);
    const double louder = rms(c.louder), quieter = rms(1 - c.louder);
    EXPECT_GT(louder, 2 * quieter) << "left " << rms(0) << ", right " << rms(1);
  }
}

TEST_F(AudioWorld, ListenerFollowsTheFirstActiveMainCamera) {
  GameObject& first = camera(Vec3(100, 0, 0));
  GameObject& second = camera(Vec3(-100, 0, 0));
  frames(1);
  EXPECT_EQ(audio->listenerObject(), &first);
  first.setActive(false);
  frames(1);
  EXPECT_EQ(audio->listenerObject(), &second);
  // A source next to the second camera, on its right, is heard from the right.
  AudioSource& s = source(toneClip(0.3), Vec3(-98, 0, 0), true);
  s.play();
  frames(10);
  EXPECT_GT(rms(1), 2 * rms(0));
  second.setTag("Untagged");
  frames(1);
  EXPECT_EQ(audio->listenerObject(), nullptr);
}

TEST_F(AudioWorld, DistanceAttenuatesOnlySpatialSources) {
  struct Case {
    float distance;
    bool spatial;
    double expectedRatio;  // level against the same source at 1 m
  };
  const Case cases[] = {{10, true, 0.1}, {4, true, 0.25}, {0.5f, true, 1.0}, {50, false, 1.0}};
  auto levelAt = [&](float distance, bool spatial) {
    make({});
    camera();
    AudioSource& s = source(toneClip(0.5), Vec3(0, 0, distance), spatial);
    s.play();
    frames(10);
    return rms(0) + rms(1);
  };
  const double reference = levelAt(1, true);
  ASSERT_GT(reference, 0.1);
  for (const Case& c : cases) {
    SCOPED_TRACE("distance " + std::to_string(c.distance) + (c.spatial ? " (3D)" : " (2D)"));
    EXPECT_NEAR(levelAt(c.distance, c.spatial) / reference, c.expectedRatio, 0.02);
  }
}

// A loop too far away to hear is held quiet in the library but plays on for the game, and is
// heard again, from where it was held, once it comes near; a one-shot is never held, and a loop
// the game paused stays paused.
TEST_F(AudioWorld, ALoopOutOfEarshotIsHeldQuietAndComesBack) {
  camera();
  AudioSource& loop = source(toneClip(0.5), Vec3(0, 0, 400), true);
  loop.loop = true;
  loop.minDistance = 1;
  loop.play();
  frames(2);
  ASSERT_TRUE(audio->device().isInaudible(loop.voice()));
  EXPECT_TRUE(loop.isPlaying()) << "the game still hears it playing";
  const double heldAt = loop.time();
  const size_t from = mixed.size() / 2;
  frames(20);
  EXPECT_LT(rms(0, from) + rms(1, from), 1e-6) << "nothing of it is mixed";
  EXPECT_NEAR(loop.time(), heldAt, 1e-3);

  loop.gameObject().setPosition({0, 0, 2});
  frames(1);
  EXPECT_FALSE(audio->device().isInaudible(loop.voice()));
  const size_t near = mixed.size() / 2;
  frames(10);
  EXPECT_GT(rms(0, near) + rms(1, near), 0.1) << "heard again once near";

  // At 150 m a 1 m source is at 1/150 of its level: quiet, but above the threshold.
  loop.gameObject().setPosition({0, 0, 150});
  frames(2);
  EXPECT_FALSE(audio->device().isInaudible(loop.voice()));
  loop.gameObject().setPosition({0, 0, 400});
  frames(2);
  EXPECT_TRUE(audio->device().isInaudible(loop.voice()));
  loop.pause();
  loop.gameObject().setPosition({0, 0, 2});
  frames(2);
  EXPECT_FALSE(loop.isPlaying()) << "the game's pause holds";
  EXPECT_FALSE(audio->device().isInaudible(loop.voice()));

  // A one-shot out of earshot is held too, but keeps its timing: it ends when its clip would.
  AudioSource& once = source(flatClip(4410), Vec3(0, 0, 400), true);
  once.play();
  frames(2);
  EXPECT_TRUE(audio->device().isInaudible(once.voice()));
  EXPECT_TRUE(once.isPlaying());
  frames(6);
  EXPECT_FALSE(once.isPlaying());
}

// More loops than the mixer takes: the loudest are heard, the others wait quietly while they play
// on for the game; a held one takes a place only when clearly louder than a heard one.
TEST_F(AudioWorld, OnlyTheLoudestLoopsAreMixed) {
  AudioSettings settings;
  settings.heardLoops = 2;
  make(settings);
  camera();
  std::vector<AudioSource*> loops;
  for (float z : {2.0f, 4.0f, 8.0f, 16.0f}) {
    AudioSource& s = source(toneClip(0.5), Vec3(0, 0, z), true);
    s.loop = true;
    s.play();
    loops.push_back(&s);
  }
  auto heard = [&] {
    std::string out;
    for (AudioSource* s : loops) {
      EXPECT_TRUE(s->isPlaying());
      out += audio->device().isInaudible(s->voice()) ? '-' : 'H';
    }
    return out;
  };
  frames(2);
  EXPECT_EQ(heard(), "HH--");
  const double heldAt = loops[3]->time();
  frames(10);
  EXPECT_NEAR(loops[3]->time(), heldAt, 1e-3) << "a held loop keeps its place";

  struct Step {
    int which;
    float z;
    const char* expected;
  };
  const Step steps[] = {
      {3, 1.0f, "H--H"},  // the far one comes up close: the 4 m one gives way
      {1, 1.8f, "H--H"},  // at 1.8 m it is louder than the 2 m one, but not by the margin
      {1, 1.5f, "-H-H"},  // clearly louder now
      {0, 500, "-H-H"},   // out of earshot, and still not among the loudest
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(std::to_string(st.which) + " to " + std::to_string(st.z) + " m");
    loops[static_cast<size_t>(st.which)]->gameObject().setPosition({0, 0, st.z});
    frames(2);
    EXPECT_EQ(heard(), st.expected);
  }
  const size_t from = mixed.size() / 2;
  frames(10);
  EXPECT_GT(rms(0, from) + rms(1, from), 0.1) << "the heard ones are mixed";

  // A loop the game pauses takes no place: the next loudest is heard instead.
  loops[1]->pause();
  frames(2);
  EXPECT_FALSE(loops[1]->isPlaying());
  EXPECT_FALSE(audio->device().isInaudible(loops[2]->voice()));
  loops[1]->unPause();
  frames(2);
  EXPECT_TRUE(loops[1]->isPlaying());
}

// More one-shots than the mixer takes (a pile-up's crash sounds): the loudest are heard, the
// others play on unheard, on the clock, come in where they have got to, and end when their clip
// would, heard or not.
TEST_F(AudioWorld, OnlyTheLoudestOneShotsAreMixedAndTheRestKeepTime) {
  AudioSettings settings;
  settings.heardShots = 1;
  make(settings);
  camera();
  // Silent for its first quarter second, then flat: a shot that came back from its start instead
  // of where it had got to would be silent when it comes in.
  std::vector<int16_t> samples(22050, 0);
  std::fill(samples.begin() + 11025, samples.end(), static_cast<int16_t>(16384));
  auto clip = std::make_shared<AudioClip>(std::move(samples), 1, 44100, "late");
  AudioSource& nearShot = source(clip, Vec3(0, 0, 2), true);
  AudioSource& farShot = source(clip, Vec3(0, 0, 20), true);
  nearShot.play();
  farShot.play();
  frames(2);
  EXPECT_FALSE(audio->device().isInaudible(nearShot.voice()));
  EXPECT_TRUE(audio->device().isInaudible(farShot.voice()));
  EXPECT_TRUE(farShot.isPlaying());
  EXPECT_NEAR(farShot.time(), 2 / 60.0, 2e-3) << "a held one-shot runs on";
  frames(16);  // both in the sounding half

  nearShot.gameObject().setPosition({0, 0, 600});  // out of earshot: the far one takes its place
  frames(1);
  EXPECT_TRUE(audio->device().isInaudible(nearShot.voice()));
  EXPECT_FALSE(audio->device().isInaudible(farShot.voice()));
  EXPECT_NEAR(farShot.time(), 19 / 60.0, 2e-3);
  const size_t from = mixed.size() / 2;
  frames(3);
  EXPECT_GT(rms(0, from) + rms(1, from), 0.005) << "it comes in where it had got to, not from its start";

  // 0.5 s at 60 frames a second: both stop at the 30th frame, the heard one and the held one.
  EXPECT_NEAR(framesUntilStopped(nearShot, 1 / 60.0) + 22, 30, 1);
  EXPECT_FALSE(farShot.isPlaying());
}

// With no place for one-shots nothing of them is mixed; a held one pauses with the game, and one
// played at a point gives its voice back once its clip is done.
TEST_F(AudioWorld, HeldOneShotsPauseWithTheGameAndGiveTheirVoicesBack) {
  AudioSettings settings;
  settings.heardShots = 0;
  make(settings);
  camera();
  AudioSource& shot = source(flatClip(22050), Vec3(0, 0, 2), true);
  shot.play();
  audio->playClipAtPoint(flatClip(8820), Vec3(0, 0, 3));
  frames(6);
  EXPECT_LT(rms(0) + rms(1), 1e-6) << "nothing mixed";
  EXPECT_EQ(audio->device().voicesInUse(), 2);
  EXPECT_NEAR(shot.time(), 0.1, 2e-3);

  shot.pause();
  EXPECT_FALSE(shot.isPlaying());
  frames(30);
  EXPECT_NEAR(shot.time(), 0.1, 2e-3) << "paused for the game, its place is kept";
  EXPECT_EQ(audio->device().voicesInUse(), 1) << "the 0.2 s one at a point is done";
  shot.unPause();
  EXPECT_TRUE(shot.isPlaying());
  EXPECT_NEAR(framesUntilStopped(shot, 1 / 60.0), 24, 1);
}

// A headless run that nobody hears mixes no 3D sound: a loop near the camera is held with its
// place kept, a one-shot runs on the clock and ends on time, a 2D clip still plays; a tap on the
// mix is a listener, and brings them in at the next frame.
TEST_F(AudioWorld, NobodyListeningMixesNo3DSoundUntilATapListens) {
  AudioSettings settings;
  settings.unheard = true;
  make(settings);
  audio->device().setTap(nullptr);
  camera();
  frames(3);  // nothing plays: the silence is counted, not mixed
  EXPECT_EQ(audio->device().framesMixed(), 3 * 735);
  AudioSource& loop = source(flatClip(44100), Vec3(0, 0, 2), true);
  loop.loop = true;
  AudioSource& shot = source(flatClip(22050), Vec3(0, 0, 2), true);
  AudioSource& flat = source(flatClip(44100));
  loop.play();
  shot.play();
  flat.play();
  frames(6);
  for (AudioSource* s : {&loop, &shot}) {
    EXPECT_TRUE(s->isPlaying());
    EXPECT_TRUE(audio->device().isInaudible(s->voice())) << "a 3D sound was mixed for nobody";
  }
  EXPECT_FALSE(audio->device().isInaudible(flat.voice()));
  EXPECT_NEAR(shot.time(), 0.1, 2e-3) << "the one-shot runs on the clock";
  EXPECT_NEAR(flat.time(), 0.1, 2e-3) << "the 2D clip is mixed";

  audio->device().setTap([this](const float* p, int n) { mixed.insert(mixed.end(), p, p + 2 * static_cast<size_t>(n)); });
  frames(1);
  EXPECT_FALSE(audio->device().isInaudible(loop.voice()));
  EXPECT_FALSE(audio->device().isInaudible(shot.voice()));
  EXPECT_NEAR(shot.time(), 7 / 60.0, 2e-3);
  EXPECT_NEAR(framesUntilStopped(shot, 1 / 60.0) + 7, 30, 1) << "it ends when its clip would";
  EXPECT_GT(rms(0), 0.1);
}

// With every voice busy, a new one-shot takes the voice of the quietest one nobody hears, and
// only when it is louder than that one; a heard one is never cut off.
TEST_F(AudioWorld, ANewOneShotTakesTheVoiceOfAnUnheardQuieterOne) {
  AudioSettings settings;
  settings.maxVoices = 3;
  settings.heardShots = 1;
  make(settings);
  camera();
  auto clip = flatClip(44100);
  audio->playClipAtPoint(clip, Vec3(0, 0, 1));    // heard
  audio->playClipAtPoint(clip, Vec3(0, 0, 40));   // held
  audio->playClipAtPoint(clip, Vec3(0, 0, 80));   // held, the quietest
  frames(1);
  ASSERT_EQ(audio->device().voicesInUse(), 3);
  struct Case {
    float z;
    bool takes;
    const char* why;
  };
  const Case cases[] = {
      {300, false, "quieter than every unheard one: nothing is cut off for it"},
      {2, true, "louder than the quietest unheard one: it takes that voice"},
      {20, true, "the next quietest unheard one gives way"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<float> before;
    for (int v = 0; v < 3; ++v) before.push_back(audio->device().heardLevel(v));
    audio->playClipAtPoint(clip, Vec3(0, 0, c.z));
    EXPECT_EQ(audio->device().voicesInUse(), 3);
    int changed = 0;
    for (int v = 0; v < 3; ++v) changed += audio->device().heardLevel(v) != before[static_cast<size_t>(v)] ? 1 : 0;
    EXPECT_EQ(changed, c.takes ? 1 : 0);
    frames(1);
  }
  // The heard one, at 1 m, played on throughout.
  float loudest = 0;
  for (int v = 0; v < 3; ++v) loudest = std::max(loudest, audio->device().heardLevel(v));
  EXPECT_FLOAT_EQ(loudest, 1.0f);

  // A source the game starts (an engine) outranks an unheard one-shot, however far it is.
  AudioSource& engineLoop = source(toneClip(0.5), Vec3(0, 0, 400), true);
  engineLoop.loop = true;
  engineLoop.play();
  EXPECT_GE(engineLoop.voice(), 0);
  EXPECT_EQ(audio->device().voicesInUse(), 3);
  frames(1);
  EXPECT_TRUE(engineLoop.isPlaying());
}

TEST_F(AudioWorld, VolumesScaleTheirGroups) {
  struct Case {
    float master, musicVol, effects;
    double musicLevel, effectLevel, oneShotLevel;  // relative to full volume
  };
  const Case cases[] = {
      {1, 1, 1, 1, 1, 1},       {0, 1, 1, 0, 0, 0},       {1, 0, 1, 0, 1, 1},
      {1, 1, 0, 1, 0, 0},       {0.5f, 1, 1, 0.5, 0.5, 0.5}, {1, 0.25f, 0.5f, 0.25, 0.5, 0.5},
  };
  // Each kind of sound alone, so its level can be read from the mix.
  auto level = [&](const Case& c, int which) {
    AudioSettings volumes;
    volumes.masterVolume = c.master;
    volumes.musicVolume = c.musicVol;
    volumes.effectsVolume = c.effects;
    make(volumes);
    camera();
    if (which == 2) {
      audio->playClipAtPoint(toneClip(0.5), Vec3(0, 0, 1));
    } else {
      AudioSource& s = source(toneClip(0.5), Vec3(0, 0, 1), which == 1);
      s.music = which == 0;
      s.play();
    }
    frames(10);
    return rms(0) + rms(1);
  };
  const Case full = cases[0];
  const double ref[3] = {level(full, 0), level(full, 1), level(full, 2)};
  for (const Case& c : cases) {
    SCOPED_TRACE("master " + std::to_string(c.master) + " music " + std::to_string(c.musicVol) + " effects " +
                 std::to_string(c.effects));
    EXPECT_NEAR(level(c, 0) / ref[0], c.musicLevel, 0.02) << "music source";
    EXPECT_NEAR(level(c, 1) / ref[1], c.effectLevel, 0.02) << "effect source";
    EXPECT_NEAR(level(c, 2) / ref[2], c.oneShotLevel, 0.02) << "one-shot";
  }
}

TEST_F(AudioWorld, VolumeChangesApplyToPlayingSources) {
  AudioSource& s = source(toneClip(1.0));
  s.play();
  frames(10);
  const double before = rms(0, 0, mixed.size() / 2);
  const size_t mark = mixed.size() / 2;
  s.volume = 0.5f;
  audio->setMasterVolume(0.5f);
  frames(11);
  // The first changed frame is mixed after the end-of-frame update: skip one frame.
  EXPECT_NEAR(rms(0, mark + 735) / before, 0.25, 0.02);
}

TEST_F(AudioWorld, CaptureWritesWhatWasMixed) {
  const std::string file = (std::filesystem::temp_directory_path() / "nearmiss_audio_capture.wav").string();
  std::remove(file.c_str());
  AudioSettings capture;
  capture.capturePath = file;
  make(capture);
  AudioSource& s = source(toneClip(0.25, 440, 0.5));
  s.play();
  frames(47, 1.0 / 47);  // 1 s in frames that are not a whole number of samples
  engine.reset();        // the file is completed when the audio system goes
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  auto clip = decodeWav(bytes, file, error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->sampleRate(), 44100);
  EXPECT_NEAR(static_cast<double>(clip->frames()), 44100, 1);
  // Sound in the first quarter second, silence after it.
  auto peak = [&](int64_t from, int64_t to) {
    int m = 0;
    for (int64_t i = from * 2; i < to * 2; ++i) m = std::max(m, std::abs(int(clip->samples()[i])));
    return m / 32767.0;
  };
  EXPECT_GT(peak(1000, 10000), 0.2);
  EXPECT_LT(peak(12000, 44000), 0.001);
  std::remove(file.c_str());
}

TEST_F(AudioWorld, UnwritableCaptureIsReportedAndPlaybackGoesOn) {
  AudioSettings capture;
  capture.capturePath = "/nonexistent-folder/out.wav";
  make(capture);
  EXPECT_NE(audio->device().problem().find("/nonexistent-folder/out.wav"), std::string::npos);
  AudioSource& s = source(toneClip(0.1));
  s.play();
  EXPECT_TRUE(s.isPlaying());
  frames(10);
  EXPECT_FALSE(s.isPlaying());
}

}  // namespace
}  // namespace nm::test
