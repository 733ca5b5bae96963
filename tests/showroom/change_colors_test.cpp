// Paint and illumination presets: the colour-equality tolerance, the blends, the illumination
// cycle and the buttons' actions, on materials made without a GPU.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/material.h"
#include "platform/render/shader.h"
#include "showroom/change_colors.h"
#include "showroom/mouse_orbit_improved.h"

namespace nm {
namespace {

TEST(ColorsEqual, ToleranceIsASquaredDistanceOfAboutTenToTheMinusTen) {
  struct Case {
    Color a, b;
    bool equal;
  };
  // Each row sits just to one side of the limit, with the squares summed over four channels:
  // 1.2e-5 in alpha alone gives 1.44e-10 and fails. Floats near 0.5 lie about 6e-8 apart, so
  // rounding shifts an offset too little to carry it across.
  const Case cases[] = {
      {{0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}, true},
      {{0.5f, 0.5f, 0.5f, 1}, {0.5f + 9e-6f, 0.5f, 0.5f, 1}, true},       // 8.1e-11
      {{0.5f, 0.5f, 0.5f, 1}, {0.5f + 1.1e-5f, 0.5f, 0.5f, 1}, false},    // 1.21e-10
      {{0, 0, 0, 0}, {6e-6f, 6e-6f, 0, 0}, true},                         // 7.2e-11 over two channels
      {{0, 0, 0, 0}, {6e-6f, 6e-6f, 6e-6f, 0}, false},                    // 1.08e-10 over three
      {{0, 0, 0, 0}, {0, 0, 0, 1e-5f * 1.2f}, false},                     // alpha counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.b.r << " " << c.b.g << " " << c.b.b << " " << c.b.a);
    // Swapping the arguments must not change the answer.
    EXPECT_EQ(colorsEqual(c.a, c.b), c.equal);
    EXPECT_EQ(colorsEqual(c.b, c.a), c.equal);
  }
}

// Gives each test a showroom object with its presets and materials filled in but no frame run yet.
// The component's start step therefore happens in the test's own first frame, and a test can still
// change materials or switches before it.
class ChangeColorsTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string e;
    // Without a GL context a shader keeps its properties only, which is all materials need here.
    shader_ = Shader::compile("@property _IllumAmount float 1\n@pass 0\n@vertex\nvoid main() {}\n@fragment\nvoid main() {}\n",
                              "test", e);
    ASSERT_TRUE(shader_) << e;
    // The shader is shared, but each slot gets its own material, so a value set on one cannot show
    // up in another.
    auto make = [&] { return std::make_shared<Material>(shader_); };
    GameObject* o = engine_.createObject("Showroom");
    cc_ = &o->addComponent<ChangeColors>();
    cc_->illumMat.ptr = make();
    cc_->illumMat2.ptr = make();
    cc_->carpaint.ptr = make();
    cc_->paint1.ptr = make();
    cc_->paint2.ptr = make();
    cc_->paint3.ptr = make();
    const Color presets[6] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}};
    Color* colours[6] = {&cc_->color1, &cc_->color2, &cc_->color3, &cc_->color4, &cc_->color5, &cc_->color6};
    Color* fronts[6] = {&cc_->front1, &cc_->front2, &cc_->front3, &cc_->front4, &cc_->front5, &cc_->front6};
    Color* backs[6] = {&cc_->back1, &cc_->back2, &cc_->back3, &cc_->back4, &cc_->back5, &cc_->back6};
    // Front reds run from 0.1 to 0.6 and back reds from 0.05 to 0.3, so neighbours differ by far
    // more than the colorsEqual tolerance and a paint matches one preset at most.
    for (int i = 0; i < 6; ++i) {
      *colours[i] = presets[i];
      *fronts[i] = {0.1f * (i + 1), 0.2f, 0.3f, 1};
      *backs[i] = {0.05f * (i + 1), 0, 0.1f, 1};
    }
    // White is none of the six presets, so a target equal to defColor can only mean the resting
    // colour.
    cc_->defColor = {1, 1, 1, 1};
    illum().setColor("_IllumColor", cc_->defColor);
    cc_->illumMat2->setColor("_IllumColor", cc_->defColor);
    // The paint begins exactly on the first preset, so a press right after the start step already
    // counts as arrived.
    paint().setColor("_Color", cc_->front1);
    paint().setColor("_BackColor", cc_->back1);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine_.frame(1.0 / 60);
  }
  Material& illum() { return *cc_->illumMat; }
  Material& paint() { return *cc_->carpaint; }

  Engine engine_;
  std::shared_ptr<Shader> shader_;
  ChangeColors* cc_ = nullptr;
};

// With presets counted from 0, a first target at i goes with a second at (i + 2) % 6: color5 is 4,
// so its partner is 0, color1.
TEST_F(ChangeColorsTest, IlluminationCycleRunsThroughThePresetsWithTheSecondTwoAhead) {
  cc_->lerpColors = true;
  std::vector<std::pair<Color, Color>> targets;
  // Eight pairs need seven steps of about two seconds, some 14 s. The cap of 960 frames is 16 s,
  // so a stalled cycle ends the loop instead of hanging it.
  for (int i = 0; i < 60 * 16 && targets.size() < 8; ++i) {
    frames(1);
    const auto t = std::make_pair(cc_->targetIllumColor(), cc_->targetIllumColor2());
    if (targets.empty() || !(targets.back().first == t.first)) targets.push_back(t);
  }
  // From defColor the cycle starts at color2 / color4, then steps one preset at a time.
  const std::vector<std::pair<Color, Color>> want = {
      {cc_->color2, cc_->color4}, {cc_->color3, cc_->color5}, {cc_->color4, cc_->color6},
      {cc_->color5, cc_->color1}, {cc_->color6, cc_->color2}, {cc_->color1, cc_->color3},
      {cc_->color2, cc_->color4}, {cc_->color3, cc_->color5}};
  // Stops here if the cycle stalled, because the loop below indexes both lists by the expected
  // length.
  ASSERT_EQ(targets.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(targets[i].first, want[i].first);
    EXPECT_EQ(targets[i].second, want[i].second);
  }
}

TEST_F(ChangeColorsTest, StepsBetweenPresetsTakeAboutTwoSecondsAtSixtyFrames) {
  cc_->lerpColors = true;
  frames(1);
  ASSERT_EQ(cc_->targetIllumColor(), cc_->color2);
  int n = 1;
  // The count includes the frame that set the target. The bounds below accept 91 to 149 frames,
  // roughly 1.5 to 2.5 s.
  while (cc_->targetIllumColor() == cc_->color2 && n < 1000) {
    frames(1);
    ++n;
  }
  EXPECT_GT(n, 90);
  EXPECT_LT(n, 150);
}

TEST_F(ChangeColorsTest, TurningTheCycleOffReturnsToDefColorFirst) {
  cc_->lerpColors = true;
  // The step test above needs more than 90 frames to reach color2, so after 40 the blend is still
  // between two colours.
  frames(40);  // on the way to color2
  cc_->OnIllumColorClick();
  frames(1);
  EXPECT_EQ(cc_->targetIllumColor(), cc_->defColor);
  EXPECT_EQ(cc_->targetIllumColor2(), cc_->defColor);
  frames(20);  // still on the way back
  cc_->OnIllumColorClick();
  frames(1);
  // Not at defColor yet: the targets stay defColor until it has arrived, then the cycle starts.
  EXPECT_EQ(cc_->targetIllumColor(), cc_->defColor);
  // Five seconds is enough to finish the way back and let the cycle pick a preset again.
  frames(300);
  EXPECT_NE(cc_->targetIllumColor(), cc_->defColor);
}

TEST_F(ChangeColorsTest, IlluminationAmountAlternatesAndTheFirstMaterialIsTwiceAsFast) {
  frames(1);  // the start step sets the target to 1.8, neither min nor max
  EXPECT_FLOAT_EQ(cc_->targetIllum(), 1.8f);
  std::vector<float> seen;
  for (int i = 0; i < 4; ++i) {
    cc_->OnIllumAmountClick();
    seen.push_back(cc_->targetIllum());
  }
  EXPECT_EQ(seen, (std::vector<float>{1.2f, 2, 1.2f, 2}));
  // The four presses left the target at 2. Starting both materials from 0 makes the result of one
  // step simply 2 x t: with dt = 0.05 that is 0.2 for the first material and 0.1 for the second.
  illum().setFloat("_IllumAmount", 0);
  cc_->illumMat2->setFloat("_IllumAmount", 0);
  engine_.frame(0.05);
  const float dt = engine_.clock().deltaTime();
  // One step: a + (b - a) x t with t = 2 dt and dt.
  EXPECT_NEAR(illum().getFloat("_IllumAmount"), 2 * 2 * dt, 1e-5f);
  EXPECT_NEAR(cc_->illumMat2->getFloat("_IllumAmount"), 2 * dt, 1e-5f);
  frames(600);  // it arrives and does not overshoot
  EXPECT_NEAR(illum().getFloat("_IllumAmount"), 2, 1e-5f);
  // The looser tolerance follows from the slower blend. Each frame leaves 59/60 of the distance,
  // so after 600 frames about 8e-5 of the initial 1.9 remains; the first material keeps 29/30 a
  // frame and ends far closer.
  EXPECT_NEAR(cc_->illumMat2->getFloat("_IllumAmount"), 2, 1e-3f);
}

TEST_F(ChangeColorsTest, PaintPressesStepThePresetsOnlyOnceThePaintHasArrived) {
  frames(1);  // start: targets front1 / back1
  EXPECT_EQ(cc_->targetPaint(), cc_->front1);
  const Color fronts[6] = {cc_->front1, cc_->front2, cc_->front3, cc_->front4, cc_->front5, cc_->front6};
  const Color backs[6] = {cc_->back1, cc_->back2, cc_->back3, cc_->back4, cc_->back5, cc_->back6};
  // Seven presses cover the wrap: k = 5 gives index 0, the first preset again, and k = 6 steps on
  // from there.
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    cc_->OnCarPaintClick();
    EXPECT_EQ(cc_->targetPaint(), fronts[(k + 1) % 6]);
    EXPECT_EQ(cc_->targetBackPaint(), backs[(k + 1) % 6]);
    frames(2);
    // Still blending: a press does nothing.
    cc_->OnCarPaintClick();
    EXPECT_EQ(cc_->targetPaint(), fronts[(k + 1) % 6]);
    frames(200);
    // The blend has to end within the colorsEqual tolerance, or the press in the next round would
    // be ignored.
    EXPECT_TRUE(colorsEqual(paint().getColor("_Color"), fronts[(k + 1) % 6]));
  }
}

TEST_F(ChangeColorsTest, APaintThatIsNoPresetWaitsForTheBlendTowardTheFirst) {
  // Replaces the front1 that SetUp stored. This grey matches no front preset, so the first press
  // finds no place in the list to step from and leaves the target alone.
  paint().setColor("_Color", {0.9f, 0.9f, 0.9f, 1});
  frames(1);
  cc_->OnCarPaintClick();
  EXPECT_EQ(cc_->targetPaint(), cc_->front1);
  frames(200);
  cc_->OnCarPaintClick();
  EXPECT_EQ(cc_->targetPaint(), cc_->front2);
}

TEST_F(ChangeColorsTest, ExtraPaintsFollowAtThirtyPercentAlphaIncluded) {
  frames(400);
  // With front1 at (0.1, 0.2, 0.3, 1) this is (0.03, 0.06, 0.09, 0.3).
  const Color want{cc_->front1.r * 0.3f, cc_->front1.g * 0.3f, cc_->front1.b * 0.3f, 0.3f};
  for (Material* m : {cc_->paint1.get(), cc_->paint2.get(), cc_->paint3.get()}) {
    const Color c = m->getColor("_Color");
    EXPECT_NEAR(c.r, want.r, 1e-4f);
    EXPECT_NEAR(c.g, want.g, 1e-4f);
    EXPECT_NEAR(c.b, want.b, 1e-4f);
    EXPECT_NEAR(c.a, want.a, 1e-4f);
  }
  EXPECT_TRUE(colorsEqual(paint().getColor("_BackColor"), cc_->back1));
}

TEST_F(ChangeColorsTest, TheOrbitCameraIsLiveOnlyWhileTheRightButtonOrAFingerIsDown) {
  // The input system must be added before Input::current() is read on the next line.
  engine_.addSystem(std::make_unique<Input>());
  Input& in = *Input::current();
  auto& orbit = engine_.createObject("Camera")->addComponent<MouseOrbitImproved>();
  cc_->orbitCam = &orbit;
  struct Step {
    bool right, finger, live;
  };
  int i = 0;
  // Each press is followed by a release, so button and finger are each tried alone from the idle
  // state.
  for (const Step s : {Step{false, false, false}, Step{true, false, true}, Step{false, false, false},
                       Step{false, true, true}, Step{false, false, false}}) {
    in.setMouseButton(1, s.right);
    if (s.finger) in.touchDown(1, {100, 100});
    else if (in.touchCount()) in.touchUp(1);
    engine_.frame(1.0 / 60);
    // The GUI pass is run by hand after the frame, and the camera's state is read only once both
    // are done.
    engine_.runGuiPass();
    EXPECT_EQ(orbit.enabled(), s.live) << "step " << i++;
  }
}

}  // namespace
}  // namespace nm
