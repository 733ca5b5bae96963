/*
 * Draws full-screen ads through ImGui into a picture in memory and checks its pixels. A made-up ad
 * unit and an elapsed time give the view state, drawAd turns that into shapes on the foreground
 * draw list, and the canvas rasterises them. The close button's place is taken from adLayout, so
 * the picture is compared with the same rectangle that layout reports. One canvas serves several
 * pictures in turn, each a complete ImGui frame of its own size.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <imgui.h>
#include <stb_image_write.h>

#include "imgui_raster.h"
#include "platform/adsdk/ad_draw.h"
#include "platform/adsdk/ad_layout.h"
#include "platform/adsdk/ad_screen.h"

using namespace nm;

namespace {

// One ImGui frame of a given size with the default font; renders what the body draws into the
// foreground list and paints it.
struct ImGuiCanvas {
  ImGuiContext* ctx;
  // These pixels belong to ImGui's font atlas, so they are not freed here and last only as long as
  // the context.
  unsigned char* font = nullptr;
  int fontW = 0, fontH = 0;
  ImGuiCanvas() {
    ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Without a file name ImGui neither reads nor writes its settings file in the working
    // directory.
    io.IniFilename = nullptr;
    // The game's own font when the machine has it (it looks like the game), else ImGui's.
    const char* ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    // The file is probed first because ImGui asserts when asked to load a font that is not there.
    if (!std::ifstream(ttf) || !io.Fonts->AddFontFromFileTTF(ttf, 40.0f)) io.Fonts->AddFontDefault();
    // This call also builds the atlas, which has to happen before the first NewFrame.
    io.Fonts->GetTexDataAsRGBA32(&font, &fontW, &fontH);
  }
  ~ImGuiCanvas() { ImGui::DestroyContext(ctx); }

  // The body must run between NewFrame and Render, and the draw data is rasterised before the next
  // NewFrame makes it invalid. The returned picture is separate from ImGui's buffers, so several
  // can be kept and compared.
  template <class Body>
  test::Image paint(int w, int h, Body body) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    body(ImGui::GetForegroundDrawList());
    ImGui::Render();
    test::Image img(w, h);
    test::rasterise(*ImGui::GetDrawData(), font, fontW, fontH, img);
    return img;
  }
};

AdUnit unit(AdFormat format, AdCreative::Kind kind, CarBody body) {
  AdUnit u;
  u.id = "preview";
  u.format = format;
  u.creative.kind = kind;
  u.creative.body = body;
  u.creative.headline = "KESTRO GT";
  u.creative.tagline = "Launch control. Carbon roof. Near-miss cash machine.";
  u.creative.callToAction = "SEE IT IN THE GARAGE";
  return u;
}

// Works out the state of an ad after the given seconds. Seconds left stop at 0, closing opens
// exactly at the limit, and only a rewarded ad grants its reward then. The view keeps a pointer to
// the unit, so the unit must outlive it.
AdView view(const AdUnit& u, float elapsed) {
  AdView v;
  v.unit = &u;
  v.format = u.format;
  v.elapsed = elapsed;
  const float limit = u.format == AdFormat::Rewarded ? AdScreen::kRewardedCountdown : AdScreen::kInterstitialCloseAfter;
  v.secondsLeft = std::max(0.0f, limit - elapsed);
  v.canClose = elapsed >= limit;
  v.rewardGranted = u.format == AdFormat::Rewarded && v.canClose;
  return v;
}

// Channels from 231 up count as white, which leaves room for blended edges; alpha is not looked
// at.
bool isWhite(const uint8_t* p) { return p[0] > 230 && p[1] > 230 && p[2] > 230; }

// With NEARMISS_AD_PREVIEW_DIR set, the pictures are written there to be looked at.
void maybeWrite(const test::Image& img, const std::string& name) {
  const char* dir = std::getenv("NEARMISS_AD_PREVIEW_DIR");
  if (!dir) return;
  const std::string file = std::string(dir) + "/" + name + ".png";
  stbi_write_png(file.c_str(), img.width, img.height, 4, img.rgba.data(), img.width * 4);
}

}  // namespace

TEST(AdDraw, EveryCreativeCoversTheWholeScreenAndItsCloseButtonIsWhereTheHitTestLooks) {
  struct Case {
    const char* name;
    AdFormat format;
    AdCreative::Kind kind;
    CarBody body;
    int w, h;
  };
  const Case cases[] = {
      {"interstitial_car_landscape", AdFormat::Interstitial, AdCreative::Kind::Car, CarBody::Coupe, 640, 360},
      {"rewarded_track_landscape", AdFormat::Rewarded, AdCreative::Kind::Track, CarBody::Sedan, 640, 360},
      {"rewarded_car_portrait", AdFormat::Rewarded, AdCreative::Kind::Car, CarBody::Pickup, 360, 640},
  };
  ImGuiCanvas canvas;
  // Pictures written for a person to look at are drawn at twice the size.
  const int scale = std::getenv("NEARMISS_AD_PREVIEW_DIR") ? 2 : 1;
  // Taken by value because the size is scaled in place while the table is const.
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    c.w *= scale;
    c.h *= scale;
    const AdUnit u = unit(c.format, c.kind, c.body);
    // Computed from the scaled size, so the sample points below stay right at either scale.
    const Rect close = adLayout({static_cast<float>(c.w), static_cast<float>(c.h)}).closeButton;
    const int cx = static_cast<int>(close.x + close.width / 2), cy = static_cast<int>(close.y + close.height / 2);
    EXPECT_GE(close.width, 44.0f) << "finger-sized";
    EXPECT_LE(close.x + close.width, static_cast<float>(c.w));

    // Must lie before the format's closing limit, while the 16 s used below must lie past both
    // limits.
    const float during = c.format == AdFormat::Rewarded ? 6.2f : 1.2f;
    test::Image counting = canvas.paint(c.w, c.h, [&](ImDrawList* dl) {
      drawAd(view(u, during), dl, static_cast<float>(c.w), static_cast<float>(c.h));
    });
    test::Image closable = canvas.paint(c.w, c.h, [&](ImDrawList* dl) {
      drawAd(view(u, 16.0f), dl, static_cast<float>(c.w), static_cast<float>(c.h));
    });
    maybeWrite(counting, std::string(c.name) + "_countdown");
    maybeWrite(closable, std::string(c.name) + "_closable");

    // Samples every seventh pixel each way, 92 by 52 points at 640x360, and counts those that are
    // not fully opaque.
    int uncovered = 0;
    for (int y = 0; y < c.h; y += 7)
      for (int x = 0; x < c.w; x += 7) uncovered += counting.at(x, y)[3] != 255;
    EXPECT_EQ(uncovered, 0) << "the game must not show through the ad";
    // The X's strokes cross at the centre of the hit-test rectangle.
    EXPECT_TRUE(isWhite(closable.at(cx, cy)));
    EXPECT_FALSE(isWhite(closable.at(static_cast<int>(close.x) - 2, cy))) << "nothing white just left of it";
    // Samples the X's diagonal away from its centre: for a 44-pixel button, 13 pixels right and 13
    // down.
    EXPECT_FALSE(isWhite(counting.at(cx + static_cast<int>(close.width * 0.3f), cy + static_cast<int>(close.height * 0.3f))))
        << "no X while counting down";
  }
}

TEST(AdDraw, NothingOnScreenDrawsNothing) {
  ImGuiCanvas canvas;
  // Starts at 1 so that the test also fails if the body never runs.
  size_t vertices = 1;
  canvas.paint(320, 200, [&](ImDrawList* dl) {
    drawAd(AdView{}, dl, 320, 200);
    vertices = static_cast<size_t>(dl->VtxBuffer.Size);
  });
  EXPECT_EQ(vertices, 0u);
}
