#pragma once
// The game's frame loop. A desktop program owns its loop; a page in a browser does not: the
// browser calls it once per animation frame, and the program's own call never returns.
#include <functional>

namespace nm {

// Calls `frame` once a frame until it answers false. On a desktop, a plain loop that returns
// then. In a browser, the page's animation frames call it from then on and this does not return:
// what the caller holds on its stack stays in place for as long as the page lives.
void runMainLoop(std::function<bool()> frame);

}  // namespace nm
