#pragma once
// Draws Dear ImGui's draw data with our own GLES3 code (ImGui's bundled backends target desktop
// GL). The font atlas is uploaded on the first draw after it was built (or rebuilt: call
// invalidateImGuiFonts()). A draw command's texture id is a GL texture name: imguiTextureId()
// gives it for our textures. Main thread; the render context current; call from an overlay.
#include <imgui.h>

namespace nm {

class Texture;

// Draws into the framebuffer bound now, over its whole viewport, alpha blended, scissored.
void renderImGuiDrawData(ImDrawData* data);
// The font atlas changed (fonts added, rebuilt): upload it again at the next draw.
void invalidateImGuiFonts();
// Frees the renderer's GL objects (before the context goes).
void shutdownImGuiRenderer();
ImTextureID imguiTextureId(const Texture& t);

}  // namespace nm
