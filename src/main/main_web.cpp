// nearmiss in a browser page. The page (nearmiss.html) has mounted the save folder on IndexedDB
// and loaded it before this runs; the content is packaged at /content. The page's address may
// choose the first scene, the seed and the steering of the on-screen controls (until the options
// choose it): nearmiss.html?scene=1&seed=7&steering=tilt (buttons, tilt or wheel).
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/app/runner.h"
#include "platform/drive/car_controller.h"
#include "platform/store/store_sync_web.h"

namespace {

// The value of `name` in the page's query string (decoded), or empty.
std::string queryValue(const char* name) {
  char* v = reinterpret_cast<char*>(static_cast<intptr_t>(EM_ASM_INT(
      {
        const value = new URLSearchParams(window.location.search).get(UTF8ToString($0));
        if (value === null) return 0;
        const size = lengthBytesUTF8(value) + 1;
        const out = _malloc(size);
        stringToUTF8(value, out, size);
        return out;
      },
      name)));
  if (!v) return {};
  std::string s(v);
  std::free(v);
  return s;
}

}  // namespace

int main() {
  nm::RunOptions o;
  o.content = "/content";
  o.store = "/save/save.db";
  if (!nm::installBrowserStoreSync())
    std::fprintf(stderr, "nearmiss: the save file stays in this page only (IndexedDB copies are off)\n");
  if (std::string scene = queryValue("scene"); !scene.empty()) o.scene = scene;
  if (std::string seed = queryValue("seed"); !seed.empty()) {
    char* end = nullptr;
    const unsigned long long n = std::strtoull(seed.c_str(), &end, 10);
    if (end && *end == '\0')
      o.seed = static_cast<uint64_t>(n);
    else
      std::fprintf(stderr, "nearmiss: ?seed=%s is not a whole number; ignored\n", seed.c_str());
  }
  o.autopilot = queryValue("autopilot") == "1";
  if (std::string steering = queryValue("steering"); !steering.empty()) {
    const char* modes[] = {"buttons", "tilt", "wheel"};
    bool known = false;
    for (int i = 0; i < 3; ++i)
      if (steering == modes[i]) {
        nm::CarController::mobileInputMode = i;
        known = true;
      }
    if (!known) std::fprintf(stderr, "nearmiss: ?steering=%s: expected buttons, tilt or wheel; ignored\n", steering.c_str());
  }
  // The window starts at the canvas's size on the page; SDL then follows the page's size and its
  // device pixel ratio.
  double w = 0, h = 0;
  if (emscripten_get_element_css_size("#canvas", &w, &h) == EMSCRIPTEN_RESULT_SUCCESS && w >= 1 && h >= 1) {
    o.width = static_cast<int>(w);
    o.height = static_cast<int>(h);
  }
  return nm::runGame(o);
}
