// The run controller: creation, clock, distance, unlock, end of the run, record and buttons.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/input/input.h"
#include "run_rig.h"

using namespace nm;
using nm::test::RunRig;
using nm::test::RunSettings;
using nm::test::TempStore;

namespace {

// Looks for the text anywhere inside a kept log line. Lines stay until clearLog, so a case that
// expects no message has to clear the log before it builds its rig.
bool logged(const std::string& part) {
  return std::any_of(logLines().begin(), logLines().end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

TEST(RunController, CreationPicksTheStoredCarAndFallsBackToCarZero) {
  struct Case {
    const char* label;
    bool stored;
    int carIndex;
    const char* car;
    int usedIndex;
    bool logsFallback;
  } cases[] = {
      {"missing key", false, 0, "TestCar1", 0, false},
      {"second car", true, 1, "TestCar2", 1, false},
      {"no such template", true, 5, "TestCar1", 0, true},
      {"negative index", true, -1, "TestCar1", 0, true},
      {"largest int", true, 2147483647, "TestCar1", 0, true},  // its template number must not overflow
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    clearLog();
    // The label goes into the file name and the store starts empty, so the first case really has
    // no "carIndex" key.
    TempStore store(c.label);
    store->setInt("playerMoney", 340);
    if (c.stored) store->setInt("carIndex", c.carIndex);
    RunSettings s;
    // With the default 25 m segment the car belongs at z = 50 - 12.5 = 37.5, at x = 10 + 2 and y =
    // 3 - 2. The 30 degree yaw below would change these numbers if the offset were turned with the
    // spawn point, so it proves that the offset is in world axes.
    s.spawn = {10, 3, 50};
    s.spawnAngles = {0, 30, 0};
    RunRig r(*store, s);
    ASSERT_NE(r.car(), nullptr);
    EXPECT_EQ(r.car()->name(), c.car);
    EXPECT_EQ(r.run->currentVehicleIndex, c.usedIndex);
    EXPECT_TRUE(store->hasKey("carIndex"));
    // A missing key is written as 0, but an unusable 5 or -1 stays in the store although this run
    // drives car 0.
    EXPECT_EQ(store->getInt("carIndex"), c.stored ? c.carIndex : 0) << "the stored choice is left as it is";
    EXPECT_EQ(logged("has no car template"), c.logsFallback);
    // Half a segment behind the spawn point in world axes, with its rotation.
    EXPECT_EQ(r.car()->position(), Vec3(12, 1, 37.5f));
    EXPECT_LT(glm::length(r.car()->eulerAngles() - Vec3(0, 30, 0)), 1e-3f);
    EXPECT_EQ(r.run->startDistanceZ(), 37.5f);
    EXPECT_EQ(r.run->oldMoneySnapshot(), 340);
    EXPECT_EQ(r.camera->getTarget(), r.car()->getComponent<CarController>());
    EXPECT_EQ(r.run->adManager(), nullptr) << "no ad manager in this scene: the ad calls are skipped";
  }
}

// The rig makes no "MavikCamera" object here. The car, the road and the distance text must still
// come up, so a failed camera lookup may not end the creation step early.
TEST(RunController, WithoutTheCameraTheRestOfTheCreationStepRuns) {
  TempStore store;
  RunSettings s;
  s.camera = false;
  RunRig r(*store, s);
  ASSERT_NE(r.car(), nullptr);
  EXPECT_TRUE(r.run->visibleParts[2]);
  r.frames(3);
  EXPECT_EQ(r.distance->text, "Distance: 0");
}

TEST(RunController, ClockCountsGameTimeFromTheFirstFrame) {
  struct Case {
    bool isStart;
    bool dead;
    const char* after50;  // 50 frames of 0.02 s after the first one
  } cases[] = {
      {false, false, "00:00:01:000"},
      {true, false, "00:00:01:020"},  // plus one frame time while the car lives
      {true, true, "00:00:01:000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "isStart " << c.isStart << ", dead " << c.dead);
    TempStore store;
    RunSettings s;
    s.isStart = c.isStart;
    RunRig r(*store, s);
    // Killed before the first frame, the car is dead by the time the later frames are counted, so
    // the extra frame time of isStart must not appear.
    if (c.dead) r.kill();
    r.frame();
    // The first frame sets the start time and shows no elapsed time. The next 50 frames then give
    // 50 * 0.02 = 1.000 s, or 1.020 s with the extra frame.
    EXPECT_GT(r.run->startTime, 0);
    r.frames(50);
    EXPECT_EQ(r.clock->text, c.after50);
  }
}

TEST(RunController, PauseStopsTheClockAndResumeGoesOnWithoutAJump) {
  TempStore store;
  RunRig r(*store);
  // One frame to set the start time and 25 to count: 25 * 0.02 = 0.500 s.
  r.frames(26);
  EXPECT_EQ(r.clock->text, "00:00:00:500");
  r.run->OnPauseClick();
  EXPECT_TRUE(r.pauseMenu->activeSelf());
  EXPECT_EQ(r.engine.clock().timeScale(), 0);
  r.carAt(40);  // the car is pushed while paused: the distance still follows it
  for (int i = 0; i < 30; ++i) {
    r.frame();
    ASSERT_EQ(r.clock->text, "00:00:00:500") << "paused frame " << i;
  }
  EXPECT_EQ(r.distance->text, "Distance: 0.04");
  r.run->OnResumeClick();
  EXPECT_FALSE(r.pauseMenu->activeSelf());
  EXPECT_EQ(r.engine.clock().timeScale(), 1);
  // Exactly one frame time is added, 0.500 + 0.020, so none of the 30 paused frames has leaked
  // into the clock.
  r.frame();
  EXPECT_EQ(r.clock->text, "00:00:00:520");
  // Pausing checks no state: it also pauses after the end of the run.
  r.kill();
  // A death takes two frames to show: the car dies in the first, after the controller's step, and
  // the controller sees it in the second.
  r.frames(2);
  r.run->OnPauseClick();
  EXPECT_EQ(r.engine.clock().timeScale(), 0);
}

TEST(RunController, EscapePausesAndResumesUntilTheRunIsOver) {
  TempStore store;
  RunRig r(*store);
  // The engine takes ownership of the input system, so a reference is kept to set keys through
  // after the move.
  auto owned = std::make_unique<Input>();
  Input& keys = *owned;
  r.engine.addSystem(std::move(owned));
  // The key is down for one frame and up for the next. Without the frame that sees it released, a
  // second tap would look like the same key still held and would change nothing.
  auto tap = [&] {
    keys.setKey("Escape", true);
    r.frame();
    keys.setKey("Escape", false);
    r.frame();
  };
  r.frames(5);
  tap();
  EXPECT_TRUE(r.pauseMenu->activeSelf());
  EXPECT_EQ(r.engine.clock().timeScale(), 0);
  r.frames(10);
  EXPECT_TRUE(r.pauseMenu->activeSelf()) << "held paused: one press, one change";
  tap();
  EXPECT_FALSE(r.pauseMenu->activeSelf());
  EXPECT_EQ(r.engine.clock().timeScale(), 1);
  r.kill();
  r.frames(2);
  // Unlike OnPauseClick, which pauses even after the end of the run, the key must be ignored once
  // the car is dead.
  tap();
  EXPECT_FALSE(r.pauseMenu->activeSelf()) << "the game-over panel stays alone";
  EXPECT_EQ(r.engine.clock().timeScale(), 1);
}

TEST(RunController, DistanceTextRoundsWholeMetresHalvesToEven) {
  struct Case {
    float metres;
    const char* text;
  } cases[] = {
      {2.5f, "Distance: 0.002"}, {3.5f, "Distance: 0.004"},   {-3.4f, "Distance: -0.003"},
      {1234, "Distance: 1.234"}, {1200, "Distance: 1.2"},     {0, "Distance: 0"},
  };
  TempStore store;
  RunRig r(*store);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.metres);
    r.carAt(c.metres);
    r.frame();
    EXPECT_EQ(r.distance->text, c.text);
    // Only the text is rounded; distanceDriven keeps the fraction, which the unlock and the
    // game-over panel depend on.
    EXPECT_FLOAT_EQ(r.run->distanceDriven(), c.metres);
  }
  r.rules()->roundMoney = 60;
  r.frame();
  EXPECT_EQ(r.money->text, "60$");
}

// The unlock reads the distance of the frame before: it lags one frame behind the car.
TEST(RunController, NextTrackOpensStrictlyAboveTenKilometres) {
  // The limit is compared with the unrounded distance. 10000.5 m opens the track although the
  // display would round it to 10000 and show 10 km, while exactly 10000 m does not.
  struct Case {
    float metres;
    bool opens;
  } cases[] = {{10000, false}, {10000.5f, true}, {9999, false}, {25000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.metres);
    TempStore store;
    RunRig r(*store);
    r.frame();
    r.carAt(c.metres);
    // This frame checks the unlock against the old distance and only then measures the new one, so
    // a second frame is needed before the key can appear.
    r.frame();
    EXPECT_FALSE(store->hasKey("track2")) << "the distance is measured after the unlock check";
    r.frame();
    EXPECT_EQ(store->hasKey("track2"), c.opens);
    if (!c.opens) continue;
    EXPECT_EQ(store->getInt("track2"), 1);
    r.kill();
    r.frames(5);
    EXPECT_EQ(store->getInt("track2"), 1) << "a death a moment later keeps the unlock";
  }
}

TEST(RunController, DeathShowsTheRunsMoneyAndFreezesTheDistance) {
  TempStore store;
  store->setInt("playerMoney", 100);
  RunRig r(*store);
  r.frame();
  r.rules()->roundMoney = 60;
  r.carAt(1234.567f);
  r.frame();
  r.kill();
  r.frame();  // the car dies in its own step, after the controller's
  EXPECT_FALSE(r.gameOverMenu->activeSelf());
  // Here the controller sees the death and settles the run once: the stored 100 plus the 60 earned
  // makes 160.
  r.frame();
  EXPECT_TRUE(r.run->isLoose);
  EXPECT_TRUE(r.gameOverMenu->activeSelf());
  EXPECT_EQ(store->getInt("playerMoney"), 160);
  EXPECT_EQ(r.reward->text, "$60");
  // The panel shows plain metres with their fraction, while the running display rounds 1234.567 to
  // 1235 m and shows 1.235 km.
  EXPECT_EQ(r.gameOverDistance->text, "1234.567");
  EXPECT_EQ(r.distance->text, "Distance: 1.235");
  const std::string clockAtDeath = r.clock->text;

  // The burning car is pushed on and still earns: neither distance moves, the money text counts
  // the late reward but the panel and the store do not.
  r.carAt(2000);
  r.rules()->roundMoney += 10;
  r.frames(10);
  EXPECT_EQ(r.gameOverDistance->text, "1234.567");
  EXPECT_EQ(r.distance->text, "Distance: 1.235");
  EXPECT_EQ(r.money->text, "70$");
  EXPECT_EQ(r.reward->text, "$60");
  // Ten more frames with a dead car must not pay again. Settling on every frame, or with the late
  // 10, would move the balance away from 160.
  EXPECT_EQ(store->getInt("playerMoney"), 160);
  EXPECT_NE(r.clock->text, clockAtDeath) << "the clock runs on behind the panel";
  // The panel is re-applied every frame.
  r.gameOverMenu->setActive(false);
  r.frame();
  EXPECT_TRUE(r.gameOverMenu->activeSelf());
}

TEST(RunController, RecordIsKeptAcrossRunsAndMarkedOnlyWhenBeaten) {
  struct Run {
    float metres;
    float record;
    bool marker;
  } runs[] = {
      {500, 500, false},  // first run on a fresh store: stored, not marked
      {800, 800, true},   // longer
      {800, 800, false},  // equal
      {300, 800, false},  // shorter
  };
  // One store outlives the four rigs, so each run starts from the record that the runs before it
  // left; the order of the table matters.
  TempStore store;
  for (const Run& run : runs) {
    SCOPED_TRACE(run.metres);
    RunRig r(*store);
    r.frame();
    r.carAt(run.metres);
    r.frame();
    r.kill();
    // These frames go past the two that a death needs. The marker must survive them: 800 beats 500
    // when the run is settled, but equals the stored record on the frames after.
    r.frames(4);
    EXPECT_TRUE(store->hasKey("distanceRecord"));
    EXPECT_FLOAT_EQ(store->getFloat("distanceRecord"), run.record);
    EXPECT_EQ(r.newRecord->activeSelf(), run.marker);
  }
}

}  // namespace
