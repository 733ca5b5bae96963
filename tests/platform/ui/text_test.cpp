// The font, text layout and the overlay's place in the frame.
#include <gtest/gtest.h>

#include <imgui.h>

#include <cstdio>
#include <filesystem>

#if NEARMISS_UI_HAS_STORE
#include "platform/store/store.h"
#endif
#include "platform/ui/canvas.h"
#include "platform/ui/draw.h"
#include "platform/ui/fonts.h"
#include "platform/ui/text.h"
#include "ui_world.h"

namespace nm {
namespace {

TEST(UiFont, Latin1GlyphsAtBakesNeverSmallerThanTheText) {
  // Checked first, so that a missing font file is reported as such and not as a string of glyph
  // failures.
  ASSERT_TRUE(std::filesystem::exists(ui::kFontFile)) << "fonts-dejavu-core is part of the build's packages";
  ImFontAtlas* atlas = ui::fontAtlas();
  ASSERT_TRUE(atlas->IsBuilt());
  EXPECT_LE(atlas->TexWidth, 2048);
  EXPECT_LE(atlas->TexHeight, 2048);
  for (float px : {9.0f, 14.0f, 20.0f, 33.0f, 54.0f, 100.0f, 128.0f}) {
    SCOPED_TRACE(px);
    // The bake may be slightly under the asked size, but no more than 3 percent, and at most a
    // quarter plus 2 pixels over it: for 100 that is 97 to 127.
    ImFont* f = ui::fontFor(px);
    EXPECT_GE(f->FontSize, px * 0.97f);
    EXPECT_LE(f->FontSize, px * 1.25f + 2) << "close enough to stay sharp when drawn smaller";
    for (ImWchar c = 0x20; c <= 0xFF; ++c) {
      if (c >= 0x7F && c < 0xA0) continue;  // control characters
      // FindGlyph would return the fallback glyph for a missing character and hide the gap; this
      // variant returns null.
      ASSERT_NE(f->FindGlyphNoFallback(c), nullptr) << "U+" << std::hex << int(c);
    }
  }
}

TEST(UiText, LinesBreakAtNewlinesAndWordsWithinTheWidth) {
  ImFont* f = ui::fontFor(20);
  std::vector<ui::TextLine> lines;
  const std::string text = "Distance: 1.234\nnew record reached today";
  ui::layoutText(f, 20, text, 1000, true, lines);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(text.substr(lines[0].begin, lines[0].end - lines[0].begin), "Distance: 1.234");
  // The limit is taken from a measured width, so the test does not depend on the font's exact
  // metrics. At 0.6 of it the second line must split in two while the first still fits.
  const float oneLine = lines[1].width;
  ui::layoutText(f, 20, text, oneLine * 0.6f, true, lines);
  ASSERT_EQ(lines.size(), 3u);
  for (auto& l : lines) EXPECT_LE(l.width, oneLine * 0.6f);
  EXPECT_EQ(text.substr(lines[1].begin, 3), "new");
  // The same vector is passed each time, so the counts also show that layoutText replaces the old
  // lines and does not append to them.
  ui::layoutText(f, 20, text, 10, false, lines);
  EXPECT_EQ(lines.size(), 2u) << "no wrapping when it is off";
}

// Where the text sits in its rectangle, per alignment, in the fixture menu's money label.
TEST(UiText, AlignmentPlacesTheGlyphs) {
  struct Case {
    ui::TextAnchor anchor;
    bool left, right, top, bottom;  // which edge the glyphs hug
  };
  const Case cases[] = {
      {ui::TextAnchor::UpperLeft, true, false, true, false},
      {ui::TextAnchor::MiddleCenter, false, false, false, false},
      {ui::TextAnchor::LowerRight, false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.anchor));
    test::UiWorld w(800, 480);
    ASSERT_TRUE(w.load("menu"));
    // With the fixture's own roots off, the first draw list holds only this label's glyphs, and
    // the bounds below measure nothing else.
    for (size_t i = 0; i < w.engine.rootCount(); ++i) w.engine.rootObject(i)->setActive(false);
    GameObject* canvas = w.engine.createObject("Solo");
    canvas->addComponent<ui::Canvas>().referenceResolution = {800, 480};
    auto& t = canvas->addComponent<ui::Text>();
    t.text = "$12";
    t.fontSize = 40;
    t.alignment = c.anchor;
    w.frame();
    const ImDrawList* dl = w.ui->drawData()->CmdLists[0];
    Vec2 lo(1e9f), hi(-1e9f);
    for (const ImDrawVert& v : dl->VtxBuffer) {
      lo = glm::min(lo, Vec2(v.pos.x, v.pos.y));
      hi = glm::max(hi, Vec2(v.pos.x, v.pos.y));
    }
    // Each flag is checked both ways: text that should hug the left edge must also stay clear of
    // the right one.
    EXPECT_EQ(lo.x < 10, c.left);
    EXPECT_EQ(hi.x > 790, c.right);
    EXPECT_EQ(lo.y < 12, c.top);
    EXPECT_EQ(hi.y > 468, c.bottom);
    if (!c.left && !c.right) {
      EXPECT_NEAR((lo.x + hi.x) / 2, 400, 4);
    }
  }
}

TEST(UiOverlay, F1TogglesItAndSuppressionKeepsItOutOfThePicture) {
  test::UiWorld w;
  ASSERT_TRUE(w.load("menu"));
#if NEARMISS_UI_HAS_STORE
  const std::string file = testing::TempDir() + "ui_overlay_store.db";
  std::remove(file.c_str());
  Store store(file);
  store.setInt("playerMoney", 1200);
  store.setFloat("distanceRecord", 1234.5f);
  // The store is declared after the world and so is destroyed before it; the overlay has to let go
  // of it at the end of the test.
  w.ui->overlay().setStore(&store);
#endif
  w.ui->overlay().addTiming("physics", [] { return 1.5; });
  w.frame();
  const int plain = w.ui->drawData()->CmdListsCount;
  EXPECT_FALSE(w.ui->overlay().visible()) << "off by default";

  w.input->setKey("F1", true);
  w.frame();
  w.input->setKey("F1", false);
  w.frame();
  EXPECT_TRUE(w.ui->overlay().visible());
  w.ui->overlay().select(w.engine.findPath("Canvas/MainMenu/StartButton"));
  w.frame();
  EXPECT_GT(w.ui->drawData()->CmdListsCount, plain) << "its windows are drawn";

  // Suppression hides the windows without switching the overlay off. That is why the F1 press
  // further down turns it off and not on.
  w.ui->overlay().setSuppressed(true);
  w.frame();
  EXPECT_EQ(w.ui->drawData()->CmdListsCount, plain) << "a screenshot frame shows the game alone";
  w.ui->overlay().setSuppressed(false);

  // The key was released in between, so this counts as a new press.
  w.input->setKey("F1", true);
  w.frame();
  EXPECT_FALSE(w.ui->overlay().visible());
#if NEARMISS_UI_HAS_STORE
  w.ui->overlay().setStore(nullptr);
  std::remove(file.c_str());
#endif
}

TEST(UiOverlay, WhileItHoldsThePointerTheSceneBeneathTakesNoClicks) {
  test::UiWorld w;
  ASSERT_TRUE(w.load("buttons"));
  w.ui->overlay().setVisible(true);
  const Vec2 start(200, 125);  // under the overlay's first window
  // ImGui decides what the pointer is over from windows laid out in an earlier frame, so the
  // overlay needs frames with the pointer in place before the click.
  w.mouse(start, false);
  w.frame();
  w.clickAt(start);
  EXPECT_TRUE(w.clicks().calls.empty());
  // The same click at the same point now reaches the button, which shows that the overlay stopped
  // the first one and that the point was not simply off the button.
  w.ui->overlay().setVisible(false);
  w.clickAt(start);
  EXPECT_EQ(w.clicks().calls, std::vector<std::string>{"start"});
}

}  // namespace
}  // namespace nm
