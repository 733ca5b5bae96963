#pragma once
// Draws the full-screen ad into a Dear ImGui draw list: the house ad of the unit (a picture of one
// of the game's cars, or of a track, with its headline, tagline and call to action), the "Ad"
// mark, the countdown and the close button. Use the foreground list of the UI's frame so the ad
// covers everything:
//   drawAd(adSystem.view(), ImGui::GetForegroundDrawList(), ImGui::GetIO().DisplaySize);
// Text uses the frame's current font (ImGui::GetFont()). Draws nothing when no ad is up.
// Main thread, inside an ImGui frame.
struct ImDrawList;

namespace nm {

struct AdView;

void drawAd(const AdView& view, ImDrawList* list, float screenWidth, float screenHeight);

}  // namespace nm
