#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cmath>

#include "platform/app/browser.h"
#include "platform/data/dump.h"
#include "platform/drive/mobile_controls.h"
#include "platform/input/screen_axes.h"
#include "platform/store/save_store.h"
#include "platform/ui/ui_system.h"

namespace nm {

namespace {

Engine* pageEngine = nullptr;

EM_BOOL onMotion(int, const EmscriptenDeviceMotionEvent* e, void* user) {
  // A reading the browser lacks arrives as NaN. (The event's supportedFields is never filled in
  // by this emscripten, so it can't tell.)
  if (!std::isfinite(e->accelerationIncludingGravityX) || !std::isfinite(e->accelerationIncludingGravityY) ||
      !std::isfinite(e->accelerationIncludingGravityZ))
    return EM_FALSE;
  const int angle = EM_ASM_INT({
    if (screen.orientation && typeof screen.orientation.angle === "number") return screen.orientation.angle;
    return typeof window.orientation === "number" ? window.orientation : 0;
  });
  // Like SDL's accelerometer, the browser reports the push away from the earth in m/s^2; the game
  // reads gravity itself, in g.
  constexpr double kG = 9.80665;
  const Vec3 push(static_cast<float>(e->accelerationIncludingGravityX / kG),
                  static_cast<float>(e->accelerationIncludingGravityY / kG),
                  static_cast<float>(e->accelerationIncludingGravityZ / kG));
  static_cast<Input*>(user)->setAcceleration(-deviceToScreenAxes(push, angle));
  return EM_FALSE;
}

}  // namespace

void attachBrowserDevices(Engine& engine, Input& input) {
  pageEngine = &engine;
  // Listening costs nothing where there is no sensor; where the browser asks the player first,
  // the page asks on the first tap and the readings start then.
  emscripten_set_devicemotion_callback(&input, EM_FALSE, onMotion);
}

}  // namespace nm

// The world's state as the headless runner's --dump writes it, store included, for the page's
// scripts and the browser smoke test: UTF8ToString(Module._nearmissDump()).
extern "C" EMSCRIPTEN_KEEPALIVE const char* nearmissDump() {
  static std::string text;
  if (!nm::pageEngine) return "{}";
  nm::Json j = nm::dumpWorld(*nm::pageEngine);
  nm::Json store = nm::Json::object();
  if (nm::hasSaveStore())
    for (const auto& e : nm::saveStore().entries())
      store[e.key] = e.isFloat ? nm::Json(e.value) : nm::Json(static_cast<int64_t>(e.value));
  j["store"] = store;
  text = j.dump();
  return text.c_str();
}

// Where the car's on-screen controls sit now, in canvas pixels (origin top left): the page's
// scripts (and the smoke test) press them where a player's thumb would.
extern "C" EMSCRIPTEN_KEEPALIVE const char* nearmissControls() {
  static std::string text;
  if (!nm::pageEngine) return "{}";
  const nm::Vec2 screen(static_cast<float>(nm::pageEngine->screenWidth()),
                        static_cast<float>(nm::pageEngine->screenHeight()));
  const nm::MobileControls::Layout l = nm::MobileControls::layout(screen);
  auto rect = [](const nm::Rect& r) { return nm::Json::array({r.x, r.y, r.width, r.height}); };
  nm::Json j = {{"screen", {screen.x, screen.y}}, {"gas", rect(l.gas)},  {"brake", rect(l.brake)},
                {"handbrake", rect(l.handbrake)}, {"left", rect(l.left)}, {"right", rect(l.right)}};
  text = j.dump();
  return text.c_str();
}

// Where an object of the UI (by path, "Canvas/Hud/PauseButton") is on the canvas now, in canvas
// pixels: [x, y, width, height], or null when it is not on an active canvas. The page's scripts
// (and the smoke test) tap buttons there.
extern "C" EMSCRIPTEN_KEEPALIVE const char* nearmissScreenRect(const char* path) {
  static std::string text;
  nm::GameObject* o = nm::pageEngine ? nm::pageEngine->findPath(path) : nullptr;
  nm::ui::UiSystem* ui = nm::pageEngine ? nm::pageEngine->system<nm::ui::UiSystem>() : nullptr;
  const std::optional<nm::Rect> r = o && ui ? ui->screenRectOf(*o) : std::nullopt;
  text = r ? nm::Json::array({r->x, r->y, r->width, r->height}).dump() : "null";
  return text.c_str();
}
