// Canvas scaling, anchored rectangles and image fills.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/ui/canvas.h"
#include "platform/ui/fill.h"
#include "platform/ui/image.h"
#include "platform/ui/layout.h"
#include "platform/ui/retained.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"
#include "ui_world.h"

namespace nm {
namespace {

// The tolerance of a thousandth of a pixel absorbs float rounding from scales such as a square
// root. Each side has its own EXPECT, so one failure still lets the others report, and the
// caller's SCOPED_TRACE names the case.
void expectRect(const Rect& r, const Rect& e) {
  EXPECT_NEAR(r.x, e.x, 1e-3f);
  EXPECT_NEAR(r.y, e.y, 1e-3f);
  EXPECT_NEAR(r.width, e.width, 1e-3f);
  EXPECT_NEAR(r.height, e.height, 1e-3f);
}

TEST(UiLayout, CanvasScaleAt960x480And1920x1080) {
  struct Case {
    Vec2 screen, reference;
    float match, scale;
  };
  // Match 0 takes the width ratio, 1 the height ratio, and values between blend them
  // geometrically. 960 x 480 against 800 x 480 has ratios 1.2 and 1.0, so 0.5 gives sqrt(1.2 *
  // 1.0), about 1.095. A plain average would give 1.1, which the 1e-5 tolerance below rejects.
  const Case cases[] = {
      {{960, 480}, {800, 480}, 0, 1.2f},
      {{960, 480}, {800, 480}, 1, 1.0f},
      {{960, 480}, {800, 480}, 0.5f, std::sqrt(1.2f)},
      {{960, 480}, {480, 320}, 0, 2.0f},
      {{960, 480}, {480, 320}, 1, 1.5f},
      {{960, 480}, {480, 320}, 0.5f, std::sqrt(3.0f)},
      {{1920, 1080}, {800, 480}, 0, 2.4f},
      {{1920, 1080}, {800, 480}, 1, 2.25f},
      {{1920, 1080}, {800, 480}, 0.5f, std::sqrt(2.4f * 2.25f)},
      {{1920, 1080}, {1920, 1080}, 0.3f, 1.0f},
      {{1920, 1080}, {960, 2160}, 0.5f, 1.0f},  // twice as wide, half as high: the blend cancels
      {{1920, 1080}, {800, 480}, 7, 2.25f},     // match beyond 1 counts as 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " ref " << c.reference.x << "x"
                                    << c.reference.y << " match " << c.match);
    EXPECT_NEAR(ui::canvasScale(c.screen, c.reference, c.match), c.scale, 1e-5f);
  }
}

TEST(UiLayout, AnchorsPivotPositionAndSize) {
  const Rect parent{0, 0, 800, 600};
  struct Case {
    const char* name;
    Vec2 aMin, aMax, pivot, pos, size;
    Rect expected;
  };
  // The anchor is a fraction of the parent, the position shifts it, and the pivot's share of the
  // size is taken off: for the bottom right case 800 - 10 - 100 = 690 and 600 - 10 - 50 = 540,
  // with y growing downwards. Where the anchors differ, the size is added to the span between
  // them, so -40 leaves 800 - 40 = 760, and the central pivot splits the margin into 20 on each
  // side.
  const Case cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {300, 250, 200, 100}},
      {"top left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}},
      {"bottom right, pivot at its corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {690, 540, 100, 50}},
      {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}, {20, 10, 760, 580}},
      {"stretched across the top", {0, 0}, {1, 0}, {0.5f, 0}, {0, 5}, {0, 30}, {0, 5, 800, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectRect(ui::placeRect(parent, c.aMin, c.aMax, c.pivot, c.pos, c.size), c.expected);
  }
  // Inside a parent that is not at the origin.
  expectRect(ui::placeRect({100, 50, 200, 100}, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -10}, {40, 20}),
             {180, 120, 40, 20});
}

TEST(UiLayout, SceneButtonsFollowTheCanvasAtEachScreenSize) {
  // The fixture menu: reference 800 x 480, match 0.5; the Career button is 280 x 52 units, 16
  // below the top of a 320 x 280 panel whose centre sits 40 units below the screen's centre.
  struct Case {
    int w, h;
  };
  for (const Case c : {Case{960, 480}, Case{1920, 1080}, Case{800, 480}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    test::UiWorld w(c.w, c.h);
    ASSERT_TRUE(w.load("menu"));
    w.frame();
    const float s = ui::canvasScale({float(c.w), float(c.h)}, {800, 480}, 0.5f);
    // Worked out from the fixture's units, without placeRect. At 800 x 480 the scale is 1, so the
    // panel starts at x = 400 - 160 = 240 and y = 240 + 40 - 140 = 140. The button's inset of 20
    // is half of 320 - 280.
    const Rect panel{c.w * 0.5f - 160 * s, c.h * 0.5f + (40 - 140) * s, 320 * s, 280 * s};
    expectRect(w.engine.findPath("Canvas/MainMenu")->getComponent<ui::UiRect>()->screenRect(), panel);
    expectRect(w.engine.findPath("Canvas/MainMenu/StartButton")->getComponent<ui::UiRect>()->screenRect(),
               {panel.x + 20 * s, panel.y + 16 * s, 280 * s, 52 * s});
    expectRect(*w.ui->screenRectOf(*w.engine.findPath("Canvas/Background")), {0, 0, float(c.w), float(c.h)});
  }
}

// The layout keeps its list of canvases and widgets between frames: every kind of change to the
// scene must still show in the next frame's elements.
TEST(UiLayout, KeptWidgetListFollowsEveryChangeToTheScene) {
  test::UiWorld w(800, 480);
  ASSERT_TRUE(w.load("menu"));
  w.frame();
  GameObject* start = w.engine.findPath("Canvas/MainMenu/StartButton");
  GameObject* menu = w.engine.findPath("Canvas/MainMenu");
  ui::RetainedUi& r = w.ui->retained();
  // Gives an object's place in the element list, where a later element is drawn over an earlier
  // one, or -1 when it has none. It compares addresses only, so it can still be asked about a
  // destroyed object.
  auto indexOf = [&](const GameObject* o) {
    const auto& e = r.elements();
    for (size_t i = 0; i < e.size(); ++i)
      if (e[i].object == o) return static_cast<int>(i);
    return -1;
  };
  ASSERT_TRUE(r.elementOf(*start));
  ASSERT_TRUE(r.elementOf(*start)->image);
  // A copy, since later frames lay the button out again and the move below is measured from this
  // value.
  const Rect before = *w.ui->screenRectOf(*start);

  start->setActive(false);
  w.frame();
  EXPECT_FALSE(r.elementOf(*start)) << "switched off";
  start->setActive(true);
  w.frame();
  EXPECT_TRUE(r.elementOf(*start)) << "switched on again";

  // Disabling one component differs from switching the object off: the element stays and only its
  // image goes.
  start->getComponent<ui::Image>()->setEnabled(false);
  w.frame();
  EXPECT_FALSE(r.elementOf(*start)->image) << "image disabled";
  start->getComponent<ui::Image>()->setEnabled(true);
  w.frame();
  EXPECT_TRUE(r.elementOf(*start)->image) << "image enabled again";

  // Only a field is written, with no setter to announce it, so the layout has to read the
  // rectangle again for the next frame. The canvas scale is 1 at 800 x 480, so 30 units are 30
  // pixels.
  start->getComponent<ui::UiRect>()->anchoredPosition += Vec2(0, 30);
  w.frame();
  EXPECT_NEAR(w.ui->screenRectOf(*start)->y, before.y + 30, 1e-3f) << "moved by its fields alone";

  GameObject* added = w.engine.createObject("Added", menu);
  auto& ar = added->addComponent<ui::UiRect>();
  // With anchors and pivot at zero the rectangle starts at its parent's top left corner, so its x
  // tells which parent it was placed in.
  ar.anchorMin = ar.anchorMax = {0, 0};
  ar.pivot = {0, 0};
  ar.sizeDelta = {10, 10};
  w.frame();
  ASSERT_TRUE(r.elementOf(*added)) << "made at run time";
  EXPECT_NEAR(w.ui->screenRectOf(*added)->x, w.ui->screenRectOf(*menu)->x, 1e-3f);

  // The menu's left edge is at 240 on this screen, so an x of 0 shows the rectangle was placed
  // afresh in the canvas.
  added->setParent(w.engine.findPath("Canvas"));
  w.frame();
  EXPECT_NEAR(w.ui->screenRectOf(*added)->x, 0, 1e-3f) << "placed in its new parent";

  w.engine.destroy(added);
  w.frame(2);
  EXPECT_EQ(indexOf(added), -1) << "destroyed";

  // A second canvas drawn over the first, then under it once its order changes.
  GameObject* top = w.engine.createObject("TopCanvas");
  auto& topCanvas = top->addComponent<ui::Canvas>();
  topCanvas.sortOrder = 5;
  w.frame();
  EXPECT_GT(indexOf(top), indexOf(start));
  topCanvas.sortOrder = -5;
  w.frame();
  EXPECT_LT(indexOf(top), indexOf(start));
  // Equal orders: hierarchy order, the later root last.
  topCanvas.sortOrder = 0;
  w.frame();
  EXPECT_GT(indexOf(top), indexOf(start));
  // A canvas inside another is an element of its tree, in place.
  GameObject* inner = w.engine.createObject("Inner", menu);
  // If this order were compared with those of the root canvases, 100 would put the inner canvas
  // after TopCanvas, which has 0. Hierarchy decides for a nested canvas instead.
  inner->addComponent<ui::Canvas>().sortOrder = 100;
  w.frame();
  EXPECT_GT(indexOf(inner), indexOf(start));
  EXPECT_LT(indexOf(inner), indexOf(top));
}

// A lamp that blinks in the world, far from any canvas.
struct Blinker : Component {};

TEST(UiLayout, OnlyWidgetsAndWhatHoldsThemMakeTheListsCollectAgain) {
  test::UiWorld w(800, 480);
  ASSERT_TRUE(w.load("menu"));
  GameObject* lamp = w.engine.createObject("Lamp");
  auto& blinker = lamp->addComponent<Blinker>();
  // Holder has no widget component itself, but switching it off takes Label out of the layout, so
  // it has to count as a change of structure.
  GameObject* holder = w.engine.createObject("Holder", w.engine.findPath("Canvas/MainMenu"));
  GameObject* label = w.engine.createObject("Label", holder);
  label->addComponent<ui::UiRect>();
  auto& text = label->addComponent<ui::Text>();
  text.text = "SPEED";
  w.frame();
  ui::RetainedUi& r = w.ui->retained();
  ASSERT_TRUE(r.elementOf(*label));

  struct Case {
    const char* what;
    std::function<void(bool)> turn;
    bool collects;
  };
  const Case cases[] = {
      {"an object with no widget", [&](bool on) { lamp->setActive(on); }, false},
      {"a component that is no widget", [&](bool on) { blinker.setEnabled(on); }, false},
      {"an object with no widget of its own that holds one", [&](bool on) { holder->setActive(on); }, true},
      {"a widget", [&](bool on) { text.setEnabled(on); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Off comes first because everything starts switched on, so both turns are real changes.
    for (bool on : {false, true}) {
      const uint64_t before = structureVersion();
      c.turn(on);
      // The check works both ways: the version must move for a widget or its holder and must stay
      // put for the lamp, or each blink would make the lists collect again.
      EXPECT_EQ(structureVersion() != before, c.collects);
      w.frame();
    }
  }
  holder->setActive(false);
  w.frame();
  EXPECT_FALSE(r.elementOf(*label)) << "went with what holds it";
  holder->setActive(true);
  // Label keeps its UiRect, so its element stays and only the text goes.
  text.setEnabled(false);
  w.frame();
  ASSERT_TRUE(r.elementOf(*label));
  EXPECT_FALSE(r.elementOf(*label)->text);
}

// Fill of a 100 x 100 square, checked by covered area and by where the cover lies.
TEST(UiFill, AmountsAndMethods) {
  using ui::FillMethod;
  const Rect r{0, 0, 100, 100};
  struct Case {
    const char* name;
    FillMethod method;
    int origin;
    bool clockwise;
    float amount, area;
    Vec2 inside, outside;  // a point covered and one not (outside < 0: not checked)
  };
  // The origin's meaning depends on the method: 0 is left, bottom or top for horizontal, vertical
  // and radial, and 1 is right, top or right. A quarter from the bottom covers y from 75 to 100,
  // hence 76 inside and 74 outside. Radial amounts are multiples of an eighth, where a square's
  // share of angle equals its share of area: an eighth is the triangle (50, 50), (50, 0), (100,
  // 0), with area 1250 of 10000.
  const Case cases[] = {
      {"none ignores the amount", FillMethod::None, 0, true, 0.2f, 1.0f, {99, 99}, {-1, -1}},
      {"horizontal from the left", FillMethod::Horizontal, 0, true, 0.3f, 0.3f, {29, 50}, {31, 50}},
      {"horizontal from the right", FillMethod::Horizontal, 1, true, 0.3f, 0.3f, {71, 50}, {69, 50}},
      {"vertical from the bottom", FillMethod::Vertical, 0, true, 0.25f, 0.25f, {50, 76}, {50, 74}},
      {"vertical from the top", FillMethod::Vertical, 1, true, 0.25f, 0.25f, {50, 24}, {50, 26}},
      {"above 1 is full", FillMethod::Horizontal, 0, true, 1.5f, 1.0f, {99, 50}, {-1, -1}},
      {"below 0 is empty", FillMethod::Vertical, 0, true, -0.2f, 0.0f, {-1, -1}, {50, 50}},
      {"radial eighth from the top, clockwise", FillMethod::Radial, 0, true, 0.125f, 0.125f, {60, 10}, {40, 10}},
      {"radial quarter from the top, clockwise", FillMethod::Radial, 0, true, 0.25f, 0.25f, {90, 40}, {10, 40}},
      {"radial quarter from the top, counter-clockwise", FillMethod::Radial, 0, false, 0.25f, 0.25f, {10, 40}, {90, 40}},
      {"radial half from the right", FillMethod::Radial, 1, true, 0.5f, 0.5f, {50, 90}, {50, 10}},
      {"radial three quarters from the top", FillMethod::Radial, 0, true, 0.75f, 0.75f, {10, 90}, {10, 10}},
      {"radial full", FillMethod::Radial, 0, true, 1.0f, 1.0f, {1, 1}, {-1, -1}},
      {"radial empty", FillMethod::Radial, 0, true, 0.0f, 0.0f, {-1, -1}, {60, 10}},
  };
  // A point is covered when it lies on the same side of all three edges of some triangle. Either
  // sign will do, so the winding does not matter, and a point on an edge counts as covered.
  auto covers = [](const std::vector<ui::FillVertex>& t, Vec2 p) {
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
      const Vec2 a = t[i].pos, b = t[i + 1].pos, c = t[i + 2].pos;
      auto side = [](Vec2 p0, Vec2 p1, Vec2 q) { return (p1.x - p0.x) * (q.y - p0.y) - (p1.y - p0.y) * (q.x - p0.x); };
      const float d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
      if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0)) return true;
    }
    return false;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ui::FillVertex> tris;
    ui::fillTriangles(r, {0, 0, 1, 1}, c.method, c.origin, c.clockwise, c.amount, tris);
    // The area catches gaps and overlaps between triangles, which the two sample points could
    // miss; the points catch a fill of the right size on the wrong side.
    EXPECT_NEAR(ui::trianglesArea(tris), c.area * 10000, 0.5f);
    if (c.inside.x >= 0) {
      EXPECT_TRUE(covers(tris, c.inside));
    }
    if (c.outside.x >= 0) {
      EXPECT_FALSE(covers(tris, c.outside));
    }
    // The picture must be cut off, not squeezed: at 0.3 from the left the cut edge at x = 30 has u
    // = 0.3, not 1.
    for (const auto& v : tris) {
      EXPECT_NEAR(v.uv.x, v.pos.x / 100, 1e-5f) << "texture follows the cover";
      EXPECT_NEAR(v.uv.y, v.pos.y / 100, 1e-5f);
    }
  }
}

TEST(UiFill, ImageKeepsItsAmountWithinZeroAndOne) {
  ui::Image img;
  img.setFillAmount(1.11f);
  EXPECT_EQ(img.fillAmount, 1.0f);
  img.setFillAmount(-3);
  EXPECT_EQ(img.fillAmount, 0.0f);
  img.setFillAmount(0.4f);
  EXPECT_EQ(img.fillAmount, 0.4f);

  // A value written to the field (by content or the overlay) is clamped by the next layout.
  test::UiWorld w;
  ASSERT_TRUE(w.load("menu"));
  auto* bar = w.engine.findPath("Canvas/Loading/Bar")->getComponent<ui::Image>();
  EXPECT_FLOAT_EQ(bar->fillAmount, 0.65f);
  // This write goes round setFillAmount and its clamp, so the layout has to put the limited value
  // back into the component's own field.
  bar->fillAmount = 2.5f;
  w.frame();
  EXPECT_EQ(bar->fillAmount, 1.0f);
}

}  // namespace
}  // namespace nm
