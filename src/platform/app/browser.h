#pragma once
// What a browser page offers in place of the desktop's devices: the device's motion sensor for
// tilt steering; and the world's state for the page's scripts.
#include "platform/core/engine.h"
#include "platform/input/input.h"

namespace nm {

// Starts feeding the browser's device-motion readings to `input` (once the page has the player's
// permission where the browser asks for it), and lets the page read the engine's world as JSON.
void attachBrowserDevices(Engine& engine, Input& input);

}  // namespace nm
