/*
 * Loads the real car prefabs, puts each on a test road and checks how they are built, how they
 * sound and mark the road, and how fast they go. Each test makes its own DriveScene and calls
 * spawn, which registers the component types and content folders on first use and then
 * instantiates the prefab. Where a car is driven, it goes through the input axes while the test
 * reads its controller, audio or skid marks. The speed limits for each car sit in one table, which
 * feeds both the build check and the parameterised performance test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "drive_scene.h"
#include "platform/audio/register_audio.h"
#include "platform/core/scene.h"
#include "platform/data/asset.h"
#include "platform/data/content.h"
#include "platform/audio/audio_source.h"
#include "platform/drive/car_audio.h"
#include "platform/drive/register_drive.h"
#include "platform/drive/skid_marks.h"
#include "platform/physics/register_physics.h"
#include "platform/render/particle_system.h"
#include "platform/render/register.h"
#include "platform/store/save_store.h"
#include "showroom/register_showroom.h"
#include "vehicle/register_vehicle.h"

namespace nm::test {
namespace {

// Types must be registered before a prefab naming them is loaded; the static flag makes this
// happen once per process, however many tests call spawn.
void useGameContent() {
  static bool done = false;
  if (done) return;
  done = true;
  registerPhysicsTypes();
  registerRenderTypes();
  registerAudioTypes();
  registerDriveTypes();
  registerVehicleTypes();
  registerShowroomTypes();  // the cars carry their reflections
  registerPrefabLoader();
  Resources::setContentDir(NEARMISS_CONTENT_DIR);
  Resources::addContentDir(NEARMISS_GENERATED_CONTENT);
}

GameObject* spawn(DriveScene& s, const std::string& path, Vec3 at = {0, 0.05f, 0}) {
  useGameContent();
  std::string error;
  auto prefab = Resources::load<Prefab>(path, error);
  // A non-fatal EXPECT is needed, as gtest's ASSERT macros do not compile in a function that
  // returns a value. Callers stop on the null result.
  EXPECT_TRUE(prefab) << error;
  if (!prefab) return nullptr;
  return s.engine.instantiate(*prefab, at, Quat(1, 0, 0, 0));
}

struct CarFigures {
  const char* path;
  float minZeroTo100, maxZeroTo100;  // s
  float minTop, maxTop;              // km/h
};

// The three cars of the garage, slowest first: each must clearly differ from the next.
const CarFigures kCars[] = {
    {"Cars/car1Prefab", 8.5f, 11.5f, 155, 180},
    {"Cars/car2Prefab", 6.0f, 8.0f, 205, 240},
    {"Cars/car3Prefab", 3.4f, 4.8f, 275, 310},
};

TEST(CarTemplates, AreBuiltAsTheGameExpects) {
  for (const CarFigures& c : kCars) {
    SCOPED_TRACE(c.path);
    DriveScene s;
    s.road();
    GameObject* car = spawn(s, c.path);
    ASSERT_TRUE(car);
    EXPECT_EQ(car->tag(), "Car");
    auto* cc = car->getComponent<CarController>();
    ASSERT_TRUE(cc);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(cc->wheel(i)) << i;
    EXPECT_TRUE(cc->frontLeftVisual && cc->rearRightVisual);
    // One solid collider on the whole car, so that trigger and collision events come once.
    std::vector<Collider*> colliders;
    car->getComponentsInChildren(colliders, true);
    ASSERT_EQ(colliders.size(), 1u);
    EXPECT_EQ(&colliders[0]->gameObject(), car);
    EXPECT_FALSE(colliders[0]->isTrigger);
    for (const char* fx : {"Fire", "Smoke"}) {
      GameObject* o = car->findChild(fx);
      ASSERT_TRUE(o) << fx;
      EXPECT_FALSE(o->activeSelf()) << fx;
      EXPECT_TRUE(o->getComponent<ParticleSystem>()) << fx;
    }
    auto* audio = car->getComponent<CarAudio>();
    ASSERT_TRUE(audio);
    EXPECT_TRUE(audio->engineSource && audio->skidSource);
    auto* marks = car->getComponent<SkidMarks>();
    ASSERT_TRUE(marks);
    EXPECT_TRUE(marks->markPrefab);
    // Time for the car to drop the 0.05 m it spawns above the road and for its suspension to
    // settle.
    s.simulate(1.5);
    // It stands on its four wheels, body clear of the road.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(cc->wheel(i)->isGrounded()) << i;
    EXPECT_LT(cc->speed(), 0.1f);
    EXPECT_NEAR(car->position().y, 0, 0.1f);
  }
}

TEST(CarTemplates, EngineSoundFollowsTheRevsAndASlideLeavesMarksAndSqueals) {
  DriveScene s;
  s.road();
  GameObject* car = spawn(s, "Cars/car2Prefab");
  ASSERT_TRUE(car);
  auto* cc = car->getComponent<CarController>();
  auto* audio = car->getComponent<CarAudio>();
  auto* marks = car->getComponent<SkidMarks>();
  s.simulate(1);
  const float idleVolume = audio->engineVolume();
  // Pitch is the engine speed over clipRpm, but does not fall below minPitch, which may apply at
  // idle.
  EXPECT_NEAR(audio->enginePitch(), std::max(audio->minPitch, cc->engineRpm() / audio->clipRpm), 0.05f);
  EXPECT_EQ(marks->liveMarks(), 0);
  EXPECT_LT(audio->skidLevel(), 0.01f);
  s.input->setAxis("Vertical", 1);
  s.simulateUntil([&] { return cc->speed() > 80; }, 20);
  EXPECT_NEAR(audio->enginePitch(), cc->engineRpm() / audio->clipRpm, 0.1f);
  EXPECT_GT(audio->engineVolume(), idleVolume + 0.2f);
  EXPECT_NEAR(audio->engineSource->pitch, audio->enginePitch(), 1e-6f);
  EXPECT_EQ(marks->liveMarks(), 0);  // a clean launch marks nothing
  // A handbrake turn.
  s.input->setAxis("Vertical", 0);
  s.input->setAxis("Horizontal", 1);
  cc->handbrakeInput = 1;
  float loudest = 0;
  // The peak is kept because the squeal may have died down by the end of the two seconds.
  s.hook->each = [&] { loudest = std::max(loudest, audio->skidLevel()); };
  s.simulate(2);
  EXPECT_GT(loudest, 0.3f);
  EXPECT_GT(marks->liveMarks(), 5);
  EXPECT_LE(marks->liveMarks(), marks->maxMarks);
}

struct CarPerformance : ::testing::TestWithParam<CarFigures> {};

TEST_P(CarPerformance, ZeroTo100AndTopSpeedAreTheCarsOwn) {
  {
    const CarFigures& c = GetParam();
    DriveScene s;
    s.road(12000);
    GameObject* car = spawn(s, c.path);
    ASSERT_TRUE(car);
    auto* cc = car->getComponent<CarController>();
    s.simulate(1);
    s.input->setAxis("Vertical", 1);
    // A timeout gives a negative time, which then fails the minZeroTo100 check.
    const double zeroTo100 = s.simulateUntil([&] { return cc->speed() >= 100; }, 20);
    // Top speed: where drag (or the red line in top gear) stops the gain.
    float top = cc->speed();
    // Up to 40 rounds of 3 s, ending once a round gains under 0.3 km/h. At 310 km/h, about 86 m/s,
    // all 120 s would cover some 10.3 km of the 12000 m road.
    for (int i = 0; i < 40; ++i) {
      s.simulate(3);
      if (cc->speed() < top + 0.3f) break;
      top = cc->speed();
    }
    // The loop can break before storing its last small gain, so it is added here.
    top = std::max(top, cc->speed());
    std::printf("%s: 0-100 km/h %.2f s, top %.0f km/h (gear %d, %.0f rpm)\n", c.path, zeroTo100, top, cc->gear(),
                cc->engineRpm());
    EXPECT_GE(zeroTo100, c.minZeroTo100);
    EXPECT_LE(zeroTo100, c.maxZeroTo100);
    EXPECT_GE(top, c.minTop);
    EXPECT_LE(top, c.maxTop);
    EXPECT_LT(std::abs(car->position().x), 0.5f);
    // Flat out the car rides level: wheels that read a stale pose would pitch its nose down.
    float pitch = car->eulerAngles().x;
    // Angles can come back as 0 to 360: 359.5 becomes -0.5, a slight tilt rather than a huge one.
    if (pitch > 180) pitch -= 360;
    EXPECT_LT(std::abs(pitch), 1.0f) << "pitch at top speed";
  }
}

// Names the cases car1 to car3; gtest allows only letters, digits and underscores here, so the
// prefab path with its slash would not do.
INSTANTIATE_TEST_SUITE_P(Garage, CarPerformance, ::testing::ValuesIn(kCars),
                         [](const auto& info) { return "car" + std::to_string(info.index + 1); });

}  // namespace
}  // namespace nm::test
