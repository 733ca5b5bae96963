#pragma once
// Registers the retained-UI component types ("Canvas", "UiRect", "Image", "Panel", "Text",
// "Button"), their fields and dump entries, and the sprite loader. Call once at start-up, after
// the content folder is set.
namespace nm {
void registerUiTypes();
}
