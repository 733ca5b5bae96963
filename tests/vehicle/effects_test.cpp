// Crash sounds, the siren lamp and skid marks that expire, each on a headless engine.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "audio_fixture.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/physics/shapes.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "vehicle/crash_sounds.h"
#include "vehicle/destroy_skidmark.h"
#include "vehicle/siren_light_script.h"

using namespace nm;

namespace {

// ---------------------------------------------------------------- crashSounds

// Clips told apart by their length: clip k sounds for (k + 1) * 0.1 s.
class CrashSoundsTest : public nm::test::AudioWorld {
 protected:
  crashSounds& withClips(int count) {
    GameObject* car = engine->createObject("Car");
    auto& c = car->addComponent<crashSounds>();
    for (int k = 0; k < count; ++k)
      c.sounds.push_back({"test/crash" + std::to_string(k), nm::test::flatClip(4410 * (k + 1), 0.4)});
    return c;
  }
  Collider& other(const std::string& tag) {
    GameObject* o = engine->createObject("Other");
    o->setPosition({0, 0, 50});
    o->setTag(tag);
    return o->addComponent<BoxCollider>();
  }
  // Runs 0.6 s and answers which clip sounded (by how long the mix was not silent), -1 for none.
  int heard() {
    mixed.clear();
    for (int i = 0; i < 36; ++i) engine->frame(1.0 / 60);
    size_t loud = 0;
    for (size_t i = 0; i < mixed.size(); i += 2) loud += std::abs(mixed[i]) > 1e-4f ? 1 : 0;
    if (loud == 0) return -1;
    return static_cast<int>(std::lround(loud / (audio->device().sampleRate() * 0.1))) - 1;
  }
};

TEST_F(CrashSoundsTest, EveryClipOfTheListIsPlayedTheLastOneIncluded) {
  for (int count : {1, 2, 3}) {
    SCOPED_TRACE(testing::Message() << count << " clips");
    make({});
    crashSounds& c = withClips(count);
    Collider& wall = other("Untagged");
    std::set<int> played;
    for (int trial = 0; trial < 12 * count; ++trial) {
      c.onTriggerEnter(wall);
      const int k = heard();
      ASSERT_GE(k, 0) << "every entry sounds";
      ASSERT_LT(k, count);
      played.insert(k);
    }
    EXPECT_EQ(static_cast<int>(played.size()), count);
  }
}

TEST_F(CrashSoundsTest, TheGamesOwnVolumesAreSilentAnythingElseSounds) {
  struct Case {
    const char* tag;
    bool sounds;
  } cases[] = {{"checkpoint", false}, {"track", false},     {"closeTrigger", false}, {"MainCamera", false},
               {"Untagged", true},    {"Car", true},        {"checkPoint", true},    {"player", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.tag);
    make({});
    crashSounds& c = withClips(1);
    c.onTriggerEnter(other(k.tag));
    EXPECT_EQ(heard() >= 0, k.sounds);
  }
}

TEST_F(CrashSoundsTest, AnEmptyListStaysSilent) {
  crashSounds& c = withClips(0);
  c.onTriggerEnter(other("Untagged"));
  EXPECT_EQ(heard(), -1);
}

TEST(CrashSoundsPick, DrawsUniformlyOverAllClips) {
  Random r(7);
  for (int count : {1, 2, 3, 4}) {
    SCOPED_TRACE(testing::Message() << count << " clips");
    std::vector<int> seen(static_cast<size_t>(count), 0);
    const int draws = 4000;
    for (int i = 0; i < draws; ++i) {
      const int k = crashSounds::pickClip(count, r);
      ASSERT_GE(k, 0);
      ASSERT_LT(k, count);
      ++seen[static_cast<size_t>(k)];
    }
    for (int n : seen) EXPECT_NEAR(n, draws / count, draws / count * 0.15);
  }
  EXPECT_EQ(crashSounds::pickClip(0, r), -1);
}

// ---------------------------------------------------------------- sirenLightScript

struct SirenRig {
  Engine engine;
  GameObject* lamp = engine.createObject("LampRed");
  MeshRenderer& renderer = lamp->addComponent<MeshRenderer>();
  sirenLightScript& siren = lamp->addComponent<sirenLightScript>();
  // Frames at 25 per second; answers the lamp's state after each.
  std::vector<bool> run(int frames) {
    std::vector<bool> lit;
    for (int i = 0; i < frames; ++i) {
      engine.frame(1.0 / 25);
      lit.push_back(renderer.enabled());
      EXPECT_EQ(renderer.enabled(), siren.isLight) << "frame " << i;
    }
    return lit;
  }
};

TEST(SirenLight, AtTwentyFiveFramesASecondEachPhaseLastsThreeFrames) {
  SirenRig r;
  const std::vector<bool> lit = r.run(25);
  // Frame 0 is the start step (dark); 0.04 s frames: a 0.1 s phase ends in its third frame.
  const std::vector<bool> expected = {false, false, false, true,  true,  true,  false, false, false,
                                      true,  true,  true,  false, false, false, true,  true,  true,
                                      false, false, false, true,  true,  true,  false};
  EXPECT_EQ(lit, expected);
}

TEST(SirenLight, StandsStillWhileTheGameIsPausedAndBlinksInPlaceWithoutATarget) {
  SirenRig r;
  const Quat before = r.lamp->rotation();
  r.run(4);
  ASSERT_TRUE(r.siren.isLight);
  r.engine.clock().setTimeScale(0);
  for (bool on : r.run(20)) EXPECT_TRUE(on) << "the game clock stands still";
  r.engine.clock().setTimeScale(1);
  EXPECT_FALSE(r.run(3).back());
  EXPECT_EQ(r.lamp->rotation(), before);
}

TEST(SirenLight, TurnsToFaceItsCameraEveryFrame) {
  SirenRig r;
  GameObject* cam = r.engine.createObject("Camera");
  cam->setPosition({10, 0, 0});
  r.siren.camera = cam;
  r.run(1);
  EXPECT_NEAR(glm::dot(r.lamp->forward(), Vec3(1, 0, 0)), 1.0f, 1e-4f);
  cam->setPosition({0, 0, -10});
  r.run(1);
  EXPECT_NEAR(glm::dot(r.lamp->forward(), Vec3(0, 0, -1)), 1.0f, 1e-4f);
  EXPECT_NEAR(r.lamp->up().y, 1.0f, 1e-4f) << "world up stays up";
}

// A lamp on a light bar on a car that drives and turns between frames faces the camera from
// where the lamp itself is (off the car's centre, up on the bar), never from where the car or
// the bar is, nor from where it was a frame ago.
TEST(SirenLight, OnAMovingCarFacesTheCameraFromWhereTheLampIs) {
  Engine engine;
  GameObject* car = engine.createObject("Car");
  GameObject* bar = engine.createObject("LightBar", car);
  bar->setLocalPosition({0, 1.5f, -0.5f});
  GameObject* lamp = engine.createObject("Flash", bar);
  lamp->setLocalPosition({0.4f, 0.1f, 0});
  lamp->addComponent<MeshRenderer>();
  auto& siren = lamp->addComponent<sirenLightScript>();
  GameObject* cam = engine.createObject("Camera");
  cam->setPosition({1.5f, 3, -6});
  siren.camera = cam;
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    car->setPositionAndRotation({0.7f * i, 0, 2.5f * i}, glm::angleAxis(0.3f * i, Vec3(0, 1, 0)));
    engine.frame(1.0 / 25);
    const Vec3 toCamera = glm::normalize(cam->position() - lamp->position());
    EXPECT_NEAR(glm::dot(lamp->forward(), toCamera), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(lamp->right(), Vec3(0, 1, 0)), 0.0f, 1e-5f) << "world up stays up";
  }
}

TEST(SirenLight, ALampOnATemplateFindsTheMainCamera) {
  SirenRig r;
  r.siren.faceMainCamera = true;
  r.run(1);
  EXPECT_FALSE(r.siren.camera) << "no main camera yet: blinks in place";
  GameObject* cam = r.engine.createObject("MavikCamera");
  cam->setTag("MainCamera");
  cam->addComponent<Camera>();
  cam->setPosition({-10, 0, 0});
  r.run(1);
  EXPECT_EQ(r.siren.camera.get(), cam);
  EXPECT_NEAR(glm::dot(r.lamp->forward(), Vec3(-1, 0, 0)), 1.0f, 1e-4f);
}

// ---------------------------------------------------------------- destroySkidmark

struct SkidRig {
  Engine engine;
  GameObject* mark = engine.createObject("SkidMark");
  destroySkidmark& life = mark->addComponent<destroySkidmark>();
  Ref<GameObject> ref{mark};
  // Frames of one physics step each; answers the frame count until the mark is gone.
  int framesUntilGone(int limit) {
    for (int i = 1; i <= limit; ++i) {
      engine.frame(0.02);
      if (!ref) return i;
    }
    return -1;
  }
};

TEST(SkidMark, GoesInTheFirstPhysicsStepPastItsLifeTime) {
  SkidRig r;
  // The start step notes t = 0.02 (the first frame's clock); strictly more than 1 s later is
  // t = 1.04, the 52nd frame, and the object goes at the end of that frame.
  EXPECT_EQ(r.framesUntilGone(200), 52);
}

TEST(SkidMark, WaitsWhileTheGameIsPaused) {
  SkidRig r;
  r.engine.frame(0.02);
  r.engine.clock().setTimeScale(0);
  for (int i = 0; i < 200; ++i) r.engine.frame(0.02);
  ASSERT_TRUE(r.ref) << "no physics steps, no removal";
  r.engine.clock().setTimeScale(1);
  EXPECT_EQ(r.framesUntilGone(200), 51);
}

TEST(SkidMark, AMarkSwitchedOnAgainCountsAsLaidAnew) {
  SkidRig r;
  for (int i = 0; i < 40; ++i) r.engine.frame(0.02);
  r.mark->setActive(false);  // waiting in a pool: no steps, no removal
  for (int i = 0; i < 100; ++i) r.engine.frame(0.02);
  ASSERT_TRUE(r.ref);
  r.mark->setActive(true);  // laid again at t = 2.8, in place
  const int frames = r.framesUntilGone(200);
  EXPECT_GE(frames, 50) << "its old life would have ended at once";
  EXPECT_LE(frames, 52);
}

TEST(SkidMark, AMarkThePoolMovesCountsAsLaidAnew) {
  SkidRig r;
  for (int i = 0; i < 40; ++i) r.engine.frame(0.02);
  r.mark->setPosition({0, 0, 5});
  // Without the move it would go at t = 1.04; moved at t = 0.8, it lives to about 1.82.
  for (int i = 0; i < 49; ++i) r.engine.frame(0.02);
  ASSERT_TRUE(r.ref) << "still there at t = 1.78";
  const int more = r.framesUntilGone(10);
  EXPECT_GE(more, 2);
  EXPECT_LE(more, 3);
}

}  // namespace
