// The immediate-mode GUI in the GUI pass: the matrix applies to drawing and to hit-testing, and
// the pass runs once per frame.
#include <gtest/gtest.h>

#include <imgui.h>

#include "platform/ui/gui.h"
#include "ui_world.h"

namespace nm {
namespace {

// A component laid out for a 480 x 320 screen, scaled to the real one as the bonus button does.
struct ScaledButton : Component {
  Rect rect{10, 10, 100, 50};
  int passes = 0, presses = 0;
  bool drawLabel = false;
  void onGUI() override {
    ++passes;
    const Vec2 screen = gui::screenSize();
    gui::setScale({screen.x / 480, screen.y / 320});
    if (gui::button(rect, "")) ++presses;
    if (drawLabel) gui::label({10, 70, 200, 30}, "Déjà 12:34");
  }
};

struct GuiWorld : test::UiWorld {
  GuiWorld() : UiWorld(960, 480) {
    probe = &engine.createObject("Bonus")->addComponent<ScaledButton>();
    frame();
  }
  ScaledButton* probe;
};

TEST(UiGui, MatrixScalesHitTestingOfAButton) {
  // (10, 10, 100, 50) under a scale of (2, 1.5) covers pixels (20, 15) to (220, 90).
  struct Case {
    Vec2 pixel;
    bool pressed;
  };
  const Case cases[] = {
      {{20, 15}, true},    {{219.5f, 89.5f}, true}, {{120, 50}, true},   {{219.5f, 15}, true},
      {{19.5f, 50}, false}, {{220.5f, 50}, false},  {{120, 14.5f}, false}, {{120, 90.5f}, false},
      {{10, 10}, false},   // the unscaled rectangle's corner
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pixel.x << ", " << c.pixel.y);
    GuiWorld w;
    w.mouse(c.pixel, true);
    EXPECT_EQ(w.probe->presses, 0) << "not on the press";
    w.mouse(c.pixel, false);
    EXPECT_EQ(w.probe->presses, c.pressed ? 1 : 0);
  }
}

TEST(UiGui, PressAndReleaseMustBothBeOnTheButton) {
  GuiWorld w;
  w.mouse({100, 50}, true);
  w.mouse({300, 200}, false);
  EXPECT_EQ(w.probe->presses, 0) << "released off it";
  w.mouse({300, 200}, true);
  w.mouse({100, 50}, false);
  EXPECT_EQ(w.probe->presses, 0) << "pressed off it";
  w.input->touchDown(1, {100, 50});
  w.frame();
  w.input->touchUp(1);
  w.frame();
  EXPECT_EQ(w.probe->presses, 1) << "a touch presses too";
}

// A run that shows no frame lays the UI out and answers the pointer, but draws nothing.
TEST(UiGui, WithoutAPictureWidgetsStillAnswerButDrawNothing) {
  GuiWorld w;
  w.probe->drawLabel = true;
  w.ui->setDrawing(false);
  w.mouse({120, 50}, true);
  w.mouse({120, 50}, false);
  EXPECT_EQ(w.probe->presses, 1) << "the scaled button is hit where it would be drawn";
  w.mouse({10, 10}, true);
  w.mouse({10, 10}, false);
  EXPECT_EQ(w.probe->presses, 1);
  ImDrawData* d = w.ui->drawData();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->TotalVtxCount, 0) << "nothing drawn";
  w.ui->setDrawing(true);
  w.frame();
  EXPECT_GT(w.ui->drawData()->TotalVtxCount, 0);
}

TEST(UiGui, OnePassPerFrameAndDrawingFollowsTheMatrix) {
  GuiWorld w;
  const int before = w.probe->passes;
  w.frame(3);
  EXPECT_EQ(w.probe->passes - before, 3);
  w.ui->buildFrame();
  EXPECT_EQ(w.probe->passes - before, 3) << "building again in the same frame runs no second pass";

  // The button's box lands on its scaled pixels (the background list holds only the GUI here).
  ImDrawData* d = w.ui->drawData();
  ASSERT_TRUE(d);
  ASSERT_GE(d->CmdListsCount, 1);
  const ImDrawList* dl = d->CmdLists[0];
  ASSERT_GT(dl->VtxBuffer.Size, 0);
  // Anti-aliasing feathers each edge across a pixel, opaque inside and clear outside: the edge
  // itself lies halfway between the two.
  Vec2 lo(1e9f), hi(-1e9f), loSolid(1e9f), hiSolid(-1e9f);
  for (const ImDrawVert& v : dl->VtxBuffer) {
    const Vec2 p(v.pos.x, v.pos.y);
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
    if ((v.col >> IM_COL32_A_SHIFT) == 0) continue;
    loSolid = glm::min(loSolid, p);
    hiSolid = glm::max(hiSolid, p);
  }
  lo = (lo + loSolid) * 0.5f;
  hi = (hi + hiSolid) * 0.5f;
  EXPECT_NEAR(lo.x, 20, 0.01f);
  EXPECT_NEAR(lo.y, 15, 0.01f);
  EXPECT_NEAR(hi.x, 220, 0.01f);
  EXPECT_NEAR(hi.y, 90, 0.01f);
  for (const ImDrawCmd& c : dl->CmdBuffer) {
    EXPECT_GE(c.ClipRect.x, 0);
    EXPECT_LE(c.ClipRect.z, 960) << "clip rectangles are back on the screen";
  }

  // A label under the same matrix: its glyphs land inside its scaled rectangle.
  w.probe->drawLabel = true;
  w.frame();
  dl = w.ui->drawData()->CmdLists[0];
  float maxY = 0;
  for (const ImDrawVert& v : dl->VtxBuffer) maxY = std::max(maxY, v.pos.y);
  EXPECT_GT(maxY, 70 * 1.5f);
  EXPECT_LT(maxY, 100 * 1.5f);
}

// A button drawn with a sprite: the image's top row (uv 0 from the top) is at v = 1 of its texture,
// where the renderer puts the first row of the file, so the picture stands the right way up.
struct SpriteButton : Component {
  gui::Style style;
  void onGUI() override { gui::button({100, 100, 200, 80}, "", &style); }
};

TEST(UiGui, SpritesAreDrawnTopRowUp) {
  test::UiWorld w(800, 600);
  auto sprite = std::make_shared<ui::Sprite>();
  sprite->path = "UI/test";
  static int fakeTexture = 0;
  ui::setSpriteTextureProvider([](const ui::Sprite&) -> void* { return &fakeTexture; });
  w.engine.createObject("Sprite")->addComponent<SpriteButton>().style.normal = {"UI/test", sprite};
  w.frame();
  ui::setSpriteTextureProvider({});
  const ImDrawList* dl = w.ui->drawData()->CmdLists[0];
  bool top = false, bottom = false;
  for (const ImDrawVert& v : dl->VtxBuffer) {
    if (v.pos.y == 100) {
      EXPECT_FLOAT_EQ(v.uv.y, 1) << "top edge";
      top = true;
    }
    if (v.pos.y == 180) {
      EXPECT_FLOAT_EQ(v.uv.y, 0) << "bottom edge";
      bottom = true;
    }
  }
  EXPECT_TRUE(top && bottom);
}

TEST(UiGui, OutsideThePassNothingHappens) {
  EXPECT_FALSE(gui::button({0, 0, 10000, 10000}, "x"));
  gui::label({0, 0, 10, 10}, "x");
  gui::setScale({3, 3});
  EXPECT_EQ(gui::matrix(), Mat4(1));
}

}  // namespace
}  // namespace nm
