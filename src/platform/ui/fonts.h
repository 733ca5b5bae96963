#pragma once
// The UI's font: DejaVu Sans with the Latin-1 range (U+0020..U+00FF) and a little typographic
// punctuation (dashes, quotes, bullet, ellipsis, euro sign), baked once per process at
// a ladder of pixel sizes so that text of any size draws from a bake at or just above its size
// (sharp, never blurred by enlarging). All UI contexts share the one atlas: the renderer uploads
// its texture once (ImFontAtlas::GetTexDataAsAlpha8, then SetTexID) and then frees the atlas's
// pixels; the atlas keeps what it was baked from, so a later upload bakes them again (ahead, on a
// thread, when bakeFontsAhead() is called again before that context's UI starts).
struct ImFont;
struct ImFontAtlas;

namespace nm::ui {

// Builds the atlas on first use (or takes the one baked ahead, or the pixels baked again ahead
// for a later context). When the font file is missing, logs it once and falls back to the
// built-in ASCII font, so nothing fails.
ImFontAtlas* fontAtlas();
// Starts baking the atlas on a thread of its own, to be ready when the UI first wants it (the
// window opens meanwhile). Call before any ImGui context exists, each time a render context is
// about to be made: after the first, it bakes only the pixels that the atlas let go of.
void bakeFontsAhead();
// The bake to draw `pixelSize` text with.
ImFont* fontFor(float pixelSize);
// The bake used by the developer overlay.
ImFont* overlayFont();

// Where the font is read from.
inline constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace nm::ui
