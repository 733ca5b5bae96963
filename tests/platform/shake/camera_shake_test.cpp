#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/shake/camera_shake.h"

namespace nm::test {
namespace {

// Notes where the main camera is while the frame is drawn (after the shake, before the end).
struct PoseAtRender : System {
  int order() const override { return 60; }
  void render() override {
    if (Camera* c = Camera::main()) {
      positions.push_back(c->gameObject().position());
      rotations.push_back(c->gameObject().rotation());
    }
  }
  std::vector<Vec3> positions;
  std::vector<Quat> rotations;
};

struct ShakeTest : ::testing::Test {
  Engine engine;
  GameObject* cam = nullptr;
  PoseAtRender* seen = nullptr;
  const Vec3 home{1, 2, 3};
  const Quat look = fromEuler({10, 30, 0});

  void SetUp() override {
    auto p = std::make_unique<PoseAtRender>();
    seen = p.get();
    engine.addSystem(std::move(p));
    cam = engine.createObject("MavikCamera");
    cam->setTag("MainCamera");
    cam->addComponent<Camera>();
    cam->setPositionAndRotation(home, look);
    engine.frame(1.0 / 60);
  }
  // The largest displacement drawn over `frames` frames.
  float shakeOver(int frames) {
    seen->positions.clear();
    for (int i = 0; i < frames; ++i) engine.frame(1.0 / 60);
    float worst = 0;
    for (Vec3 p : seen->positions) worst = std::max(worst, glm::distance(p, home));
    return worst;
  }
};

// The first shake adds the system at the next start step, also when it comes from inside the
// engine's loop over its systems (a collision callback in the physics step).
struct ShakesWhileSystemsRun : System {
  int shakes = 0;
  void physicsStep(float) override {
    if (shakes-- > 0) CameraShake::shake();
  }
};

TEST_F(ShakeTest, FirstShakeFromInsideTheSystemLoopAddsTheSystemSafely) {
  auto s = std::make_unique<ShakesWhileSystemsRun>();
  s->shakes = 2;
  engine.addSystem(std::move(s));
  engine.frame(0.05);  // physics steps, each shaking
  engine.frame(0.05);
  ASSERT_NE(CameraShake::current(), nullptr);
  EXPECT_EQ(CameraShake::current()->activeShakes(), 2u);
  EXPECT_EQ(engine.find("CameraShake"), nullptr) << "the helper goes once the system is there";
}

TEST_F(ShakeTest, ShakesTheDrawnCameraAndRestoresItsPoseAfterEveryFrame) {
  CameraShake::shake();  // adds the system at the next start step
  engine.frame(1.0 / 60);
  ASSERT_NE(CameraShake::current(), nullptr);
  EXPECT_EQ(CameraShake::current()->activeShakes(), 1u);
  for (int i = 0; i < 10; ++i) {
    engine.frame(1.0 / 60);
    EXPECT_EQ(cam->position(), home) << i;  // what game code sees between frames
    EXPECT_EQ(cam->rotation(), look) << i;
  }
  float moved = 0, turned = 0;
  for (size_t i = 0; i < seen->positions.size(); ++i) {
    moved = std::max(moved, glm::distance(seen->positions[i], home));
    turned = std::max(turned, glm::angle(glm::inverse(look) * seen->rotations[i]) * kRadToDeg);
  }
  EXPECT_GT(moved, 0.03f);
  EXPECT_LT(moved, 0.5f);
  EXPECT_GT(turned, 0.2f);
  EXPECT_LT(turned, 5.0f);
}

TEST_F(ShakeTest, DecaysToNothingAndShakesStack) {
  const ShakeSettings defaults;
  const int frames = static_cast<int>(defaults.duration * 60) + 2;
  CameraShake::shake();
  const float early = shakeOver(frames / 4);
  shakeOver(frames / 2);
  const float late = shakeOver(frames / 4 - 2);
  EXPECT_LT(late, early * 0.25f);
  shakeOver(4);
  EXPECT_EQ(CameraShake::current()->activeShakes(), 0u);
  EXPECT_EQ(shakeOver(10), 0.0f);

  // Three at once shake harder than one, and each still ends on time.
  CameraShake::shake();
  const float one = shakeOver(6);
  shakeOver(frames);
  for (int i = 0; i < 3; ++i) CameraShake::shake();
  EXPECT_EQ(CameraShake::current()->activeShakes(), 3u);
  const float three = shakeOver(6);
  EXPECT_GT(three, one * 1.5f);
  shakeOver(frames);
  EXPECT_EQ(CameraShake::current()->activeShakes(), 0u);
  EXPECT_EQ(cam->position(), home);
}

TEST_F(ShakeTest, StandsStillWhileTheGameIsPausedAndWithoutACamera) {
  CameraShake::shake();
  engine.clock().setTimeScale(0);
  shakeOver(120);
  EXPECT_EQ(CameraShake::current()->activeShakes(), 1u);  // game time does not pass
  engine.clock().setTimeScale(1);
  cam->setActive(false);
  shakeOver(60);  // no main camera: nothing to shake, nothing breaks
  EXPECT_EQ(CameraShake::current()->activeShakes(), 0u);
  cam->setActive(true);
  EXPECT_EQ(cam->position(), home);
}

}  // namespace
}  // namespace nm::test
