// Dear ImGui's draw data drawn by our GLES3 renderer, as an overlay over the 3D picture.
#include "gl_fixture.h"
#include "platform/render/imgui_renderer.h"
#include "platform/render/screenshot.h"
#include "platform/ui/fonts.h"

namespace nm::test {
namespace {

// A 160 x 120 ImGui context with the default font. The UI layer builds the atlas before its
// first frame; the renderer uploads it on first draw.
ImGuiContext* makeContext() {
  ImGuiContext* ctx = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(160, 120);
  io.Fonts->AddFontDefault();
  io.Fonts->Build();
  return ctx;
}

TEST_F(RenderTest, ImGuiDrawDataIsDrawnOverTheSceneWithScissors) {
  addCamera("Camera", {0, 0, 1, 1});
  ImGuiContext* ctx = makeContext();
  render_->addOverlay([] {
    ImGui::NewFrame();
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    dl->AddRectFilled(ImVec2(10, 10), ImVec2(50, 40), IM_COL32(255, 0, 0, 255));
    // Half-transparent green over the blue background.
    dl->AddRectFilled(ImVec2(100, 80), ImVec2(150, 110), IM_COL32(0, 255, 0, 128));
    // Clipped to the left half of its rectangle.
    dl->PushClipRect(ImVec2(60, 60), ImVec2(80, 100));
    dl->AddRectFilled(ImVec2(60, 60), ImVec2(100, 100), IM_COL32(255, 255, 255, 255));
    dl->PopClipRect();
    dl->AddText(ImVec2(10, 90), IM_COL32(255, 255, 0, 255), "NEARMISS");
    ImGui::Render();
    renderImGuiDrawData(ImGui::GetDrawData());
  });
  renderFrame();
  // ImGui's y runs down from the top; GL's up from the bottom.
  EXPECT_TRUE(near(framePixel(30, 120 - 25), {255, 0, 0, 255}));
  EXPECT_TRUE(near(framePixel(125, 120 - 95), {0, 128, 127, 255}, 6));
  EXPECT_TRUE(near(framePixel(70, 120 - 80), {255, 255, 255, 255}));
  EXPECT_TRUE(near(framePixel(90, 120 - 80), {0, 0, 255, 255}));
  EXPECT_TRUE(near(framePixel(5, 5), {0, 0, 255, 255}));
  EXPECT_NE(ImGui::GetIO().Fonts->TexID, nullptr);
  shutdownImGuiRenderer();
  ImGui::DestroyContext(ctx);
}

// The game's atlas lets go of its pixels once they are on the GPU; an upload to a later context
// (here: the renderer shut down and started again) bakes them again, glyph for glyph.
TEST_F(RenderTest, GameFontDrawsTheSameAfterItsPixelsLeftTheCpu) {
  addCamera("Camera", {0, 0, 0, 1});
  ImGuiContext* ctx = ImGui::CreateContext(ui::fontAtlas());
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(160, 120);
  render_->addOverlay([] {
    ImGui::NewFrame();
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    dl->AddText(ui::fontFor(15), 15, ImVec2(4, 8), IM_COL32(255, 255, 255, 255), "Near miss +10$");
    dl->AddText(ui::fontFor(40), 40, ImVec2(4, 50), IM_COL32(255, 255, 255, 255), "\xc3\x89t\xc3\xa9 \xe2\x82\xac");
    ImGui::Render();
    renderImGuiDrawData(ImGui::GetDrawData());
  });
  auto picture = [&] {
    renderFrame();
    return readPixels(gl_->framebuffer(), 160, 120);
  };
  const std::vector<unsigned char> first = picture();
  EXPECT_EQ(io.Fonts->TexPixelsAlpha8, nullptr) << "the CPU copy went once the GPU had it";
  EXPECT_EQ(io.Fonts->TexPixelsRGBA32, nullptr);
  long lit = 0;
  for (size_t i = 0; i < first.size(); i += 4) lit += first[i] > 128;
  EXPECT_GT(lit, 200) << "the texts are drawn";

  shutdownImGuiRenderer();
  const std::vector<unsigned char> again = picture();
  EXPECT_TRUE(first == again) << "the second upload's glyphs match the first's";
  EXPECT_EQ(io.Fonts->TexPixelsAlpha8, nullptr);
  shutdownImGuiRenderer();
  ImGui::DestroyContext(ctx);

  // A later context whose start asks for the pixels ahead finds them ready when its UI starts,
  // baked off the main thread, and they draw the same glyphs.
  ui::bakeFontsAhead();
  ImFontAtlas* atlas = ui::fontAtlas();
  EXPECT_NE(atlas->TexPixelsAlpha8, nullptr) << "the pixels were baked ahead";
  ctx = ImGui::CreateContext(atlas);
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::GetIO().DisplaySize = ImVec2(160, 120);
  const std::vector<unsigned char> ahead = picture();
  EXPECT_TRUE(first == ahead) << "the pixels baked ahead match the first upload's glyphs";
  EXPECT_EQ(atlas->TexPixelsAlpha8, nullptr) << "and leave the CPU once on the GPU";
  ui::bakeFontsAhead();  // with a context alive it waits for first use instead
  EXPECT_EQ(ui::fontAtlas()->TexPixelsAlpha8, nullptr);
  shutdownImGuiRenderer();
  ImGui::DestroyContext(ctx);
}

TEST_F(RenderTest, ImGuiListsOfOneFrameAndFramesOfGrowingSizeEachDrawWhatTheyHold) {
  // Two lists a frame (the background one, then the foreground one) share the renderer's
  // buffers at their own places; a frame of many shapes makes them grow; after the renderer
  // shuts down and starts again its new buffers are given storage afresh.
  addCamera("Camera", {0, 0, 1, 1});
  ImGuiContext* ctx = makeContext();
  int filler = 0;  // tiny shapes in the top left corner of the background list, before its square
  render_->addOverlay([&filler] {
    ImGui::NewFrame();
    ImDrawList* back = ImGui::GetBackgroundDrawList();
    for (int i = 0; i < filler; ++i) back->AddRectFilled(ImVec2(0, 0), ImVec2(2, 2), IM_COL32(255, 255, 255, 255));
    back->AddRectFilled(ImVec2(10, 10), ImVec2(50, 40), IM_COL32(255, 0, 0, 255));
    ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(100, 70), ImVec2(150, 110), IM_COL32(0, 255, 0, 255));
    ImGui::Render();
    renderImGuiDrawData(ImGui::GetDrawData());
  });
  struct Case {
    int filler;
    bool restart;  // the renderer shuts down before the frame
  } cases[] = {{0, false}, {4000, false}, {10, false}, {0, true}, {6000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.filler) + " shapes first" + (c.restart ? ", after a restart" : ""));
    filler = c.filler;
    if (c.restart) shutdownImGuiRenderer();
    renderFrame();
    EXPECT_TRUE(near(framePixel(30, 120 - 25), {255, 0, 0, 255}));
    EXPECT_TRUE(near(framePixel(125, 120 - 90), {0, 255, 0, 255}));
    EXPECT_TRUE(near(framePixel(80, 120 - 60), {0, 0, 255, 255}));
  }
  shutdownImGuiRenderer();
  ImGui::DestroyContext(ctx);
}

}  // namespace
}  // namespace nm::test
