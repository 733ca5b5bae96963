// The one place that knows every engine area and game folder: it registers their component
// types and adds their systems for a run.
#include <chrono>

#include <SDL.h>
#include <imgui.h>

#include "platform/adsdk/ad_draw.h"
#include "platform/adsdk/ad_system.h"
#include "platform/app/platform.h"
#ifdef __EMSCRIPTEN__
#include "platform/app/browser.h"
#endif
#include "platform/audio/audio.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/register_audio.h"
#include "platform/core/log.h"
#include "platform/data/content.h"
#include "platform/data/naming.h"
#include "platform/drive/autopilot.h"
#include "platform/drive/car_controller.h"
#include "platform/drive/register_drive.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/register_physics.h"
#include "platform/render/gl_context.h"
#include "platform/render/imgui_renderer.h"
#include "platform/render/camera.h"
#include "platform/render/register.h"
#include "platform/render/render_system.h"
#include "platform/render/screenshot.h"
#include "platform/render/texture.h"
#include "platform/render/window.h"
#include "platform/shake/camera_shake.h"
#include "platform/store/save_store.h"
#include "platform/ui/button.h"
#include "platform/ui/fonts.h"
#include "platform/ui/register.h"
#include "platform/ui/sprite.h"
#include "platform/ui/script.h"
#include "platform/ui/ui_system.h"

#include "ads/register_ads.h"
#include "audio/register_game_audio.h"
#include "camera/register_camera.h"
#include "menu/register_menu.h"
#include "run/register_run.h"
#include "showroom/register_showroom.h"
#include "traffic/register_traffic.h"
#include "vehicle/register_vehicle.h"

namespace nm {

void registerAllTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  registerPrefabLoader();
  registerPhysicsTypes();
  registerRenderTypes();
  registerUiTypes();
  registerAudioTypes();
  registerDriveTypes();
  registerAdsTypes();
  registerGameAudioTypes();
  registerVehicleTypes();
  registerRunTypes();
  registerTrafficTypes();
  registerCameraTypes();
  registerMenuTypes();
  registerShowroomTypes();
}

namespace {

// Physics settings of the content: {"physics": {"ignoreCollisions": [["Ignore Raycast", "Water"], ...]}}.
void configurePhysics(PhysicsWorld& world, const JsonContent& content) {
  const Json& s = content.settings("physics");
  if (!s.is_object() || !s.contains("ignoreCollisions")) return;
  const Json& pairs = s["ignoreCollisions"];
  for (size_t i = 0; pairs.is_array() && i < pairs.size(); ++i) {
    const Json& p = pairs[i];
    auto layer = [&](const Json& j) { return j.is_string() ? layerFromName(j.get<std::string>()) : j.is_number_integer() ? j.get<int>() : -1; };
    const int a = p.is_array() && p.size() == 2 ? layer(p[0]) : -1;
    const int b = p.is_array() && p.size() == 2 ? layer(p[1]) : -1;
    if (a < 0 || b < 0 || a > 31 || b > 31) {
      logInfo(content.dir() + "/project.json: /settings/physics/ignoreCollisions/" + std::to_string(i) +
              ": expected a pair of layer names or numbers");
      continue;
    }
    world.setLayerCollision(a, b, false);
  }
}

// Drives the player's car with the autopilot (--autopilot): looks for it after each scene load
// until it has been found (the run makes the car in its creation step).
class AutopilotStarter : public System {
 public:
  void onSceneActivated(int) override { pending_ = true; }
  void beginFrame() override {
    if (!pending_) return;
    engine().visitActive([this](GameObject& o) {
      if (!pending_ || !o.compareTag("Car") || !o.getComponent<CarController>()) return;
      // The tracks' roads are two-way: their left half is oncoming.
      if (!o.getComponent<Autopilot>()) o.addComponent<Autopilot>().oncomingOnTheLeft = true;
      pending_ = false;
    });
  }

 private:
  bool pending_ = true;
};

// Measures the physics steps of a frame for the developer overlay: one instance runs just before
// the physics world (order -1) and one just after (order 1).
class PhysicsTimer : public System {
 public:
  struct Shared {
    std::chrono::steady_clock::time_point started;
    double frameMs = 0, lastFrameMs = 0;
    int steps = 0, lastSteps = 0;
  };
  PhysicsTimer(std::shared_ptr<Shared> shared, bool before) : shared_(std::move(shared)), before_(before) {}
  int order() const override { return before_ ? -1 : 1; }
  void beginFrame() override {
    if (!before_) return;
    shared_->lastFrameMs = shared_->frameMs;
    shared_->lastSteps = shared_->steps;
    shared_->frameMs = 0;
    shared_->steps = 0;
  }
  void physicsStep(float) override {
    const auto now = std::chrono::steady_clock::now();
    if (before_) {
      shared_->started = now;
    } else {
      shared_->frameMs += std::chrono::duration<double, std::milli>(now - shared_->started).count();
      ++shared_->steps;
    }
  }

 private:
  std::shared_ptr<Shared> shared_;
  bool before_;
};

}  // namespace

std::string buildPlatform(Engine& engine, const RunOptions& o, Platform& out) {
  auto* content = static_cast<JsonContent*>(engine.content());

  // Input first: every other system reads it.
  auto inputOwned = std::make_unique<Input>();
  Input* input = inputOwned.get();
  engine.addSystem(std::move(inputOwned));
  if (content) {
    if (std::string e = input->configure(content->settings("input"), content->dir() + "/project.json: /settings/input");
        !e.empty())
      return e;
  }

  PhysicsWorld& world = PhysicsWorld::of(engine);
  if (content) configurePhysics(world, *content);

  // The UI's glyphs bake on another core while the window and the render context open.
  ui::bakeFontsAhead();

  // The picture: a window, or an offscreen context when headless and a screenshot is asked for.
  std::shared_ptr<GlContext> gl;
  Window* window = nullptr;
  std::string error;
  if (!o.headless) {
    WindowSettings ws;
    ws.width = o.width;
    ws.height = o.height;
    auto w = createWindow(ws, error);
    if (!w) return "cannot open the game window: " + error + " (try --headless --frames N)";
    window = w.get();
    gl = std::move(w);
    // Gamepads and the accelerometer (tilt steering) come through SDL's own subsystems.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0)
      logInfo(std::string("Gamepads and tilt are not available: ") + SDL_GetError());
    input->openSdlSensors();
#ifdef __EMSCRIPTEN__
    attachBrowserDevices(engine, *input);
#endif
  } else if (!o.screenshot.empty()) {
    auto c = createOffscreenContext(o.width, o.height, error);
    if (!c) return "cannot render offscreen for --screenshot: " + error;
    gl = std::move(c);
  }
  RenderSystem* renderer = nullptr;
  if (gl) {
    setRenderContextAvailable(true);
    engine.setScreenSize(gl->width(), gl->height());
    renderer = addRenderSystem(engine, *gl);
  }
  CameraShake::install(engine);

  AudioSettings as;
  as.headless = o.headless;
  as.capturePath = o.audioOut;
  if (o.headless && o.audioOut.empty()) {
    as.mixRate = AudioSettings::kUnheardMixRate;
    as.unheard = true;
  }
  addAudioSystem(engine, as);

  AdSystemOptions ao;
  if (content && !content->settings("ads").is_null()) {
    if (std::string e = readAdSystemOptions(content->settings("ads"), content->dir() + "/project.json: /settings/ads",
                                            content->dir(), ao);
        !e.empty())
      logInfo(e);
  }
  // A headless run counts ad latencies in its own frames, so it repeats exactly.
  ao.network.steppedClock = o.headless;
  std::string adError;
  AdSystem& ads = addAdSystem(engine, ao, adError);
  if (!adError.empty()) logInfo(adError);
  ads.setFrameTimeSource([&engine] { return engine.clock().unscaledDeltaTime(); });
  // A press that began this frame: the mouse's left button, or a finger (on a phone touches come
  // as finger events only, so an ad must hear them to be closed at all).
  ads.setPointerSource([input](Vec2& p) {
    if (input->getMouseButtonDown(0)) {
      p = input->mousePosition();
      return true;
    }
    for (const Touch& t : input->touches())
      if (t.phase == TouchPhase::Began) {
        p = t.position;
        return true;
      }
    return false;
  });

  auto uiOwned = std::make_unique<ui::UiSystem>();
  ui::UiSystem* ui = uiOwned.get();
  engine.addSystem(std::move(uiOwned));
  ui->overlay().setStore(hasSaveStore() ? &saveStore() : nullptr);
  ui->setDrawing(renderer != nullptr);  // a headless run without a picture shows no frame
  ui->addLayer([&ads] {
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    drawAd(ads.view(), ImGui::GetForegroundDrawList(), size.x, size.y);
  });
  // The UI lands on top of the 3D picture, in the final frame, through the renderer's overlay.
  if (renderer) {
    renderer->addOverlay([ui] {
      ui->buildFrame();
      if (ImDrawData* d = ui->drawData()) renderImGuiDrawData(d);
    });
    out.shutdown.push_back([] { shutdownImGuiRenderer(); });
  }
  // Sprites become textures once there is a context; buttons click with the UI sound.
  if (renderer) {
    ui::setSpriteTextureProvider([](const ui::Sprite& sprite) -> void* {
      if (sprite.path.empty()) return nullptr;
      std::string why;
      auto tex = Resources::load<Texture>(sprite.path, why);
      if (!tex) {
        logInfo(why);
        return nullptr;
      }
      return imguiTextureId(*tex);
    });
  }
  ui::setClickSoundHook([](const ui::Button& b) {
    std::string why;
    auto clip = Resources::load<AudioClip>(b.clickSound.empty() ? "Sounds/click" : b.clickSound, why);
    if (clip) Audio::playClipAtPoint(clip, Camera::main() ? Camera::main()->gameObject().position() : Vec3(0), 0.8f);
  });
  ui::DevOverlay& overlay = ui->overlay();
  overlay.addTiming("frame (real)", [&engine] { return engine.clock().unscaledDeltaTime() * 1000.0; });
  if (renderer) {
    overlay.addTiming("render CPU", [renderer] { return renderer->lastFrameStats().cpuFrameMs; });
    overlay.addCounter("draw calls", [renderer] { return static_cast<double>(renderer->lastFrameStats().drawCalls); });
    overlay.addCounter("triangles", [renderer] { return static_cast<double>(renderer->lastFrameStats().triangles); });
  }
  auto physicsTime = std::make_shared<PhysicsTimer::Shared>();
  engine.addSystem(std::make_unique<PhysicsTimer>(physicsTime, true));
  engine.addSystem(std::make_unique<PhysicsTimer>(physicsTime, false));
  overlay.addTiming("physics", [physicsTime] { return physicsTime->lastFrameMs; });
  overlay.addCounter("physics steps", [physicsTime] { return static_cast<double>(physicsTime->lastSteps); });
  overlay.addCounter("awake bodies", [&world] { return static_cast<double>(world.stats().awakeBodies); });
  // The developer overlay never shows in a picture.
  if (!o.screenshot.empty()) ui->overlay().setSuppressed(true);
  if (o.autopilot) engine.addSystem(std::make_unique<AutopilotStarter>());

  // Scripted input goes through the same calls as the devices.
  out.script.key = [input](const std::string& k, bool down) { input->setKey(k, down); };
  out.script.axis = [input](const std::string& a, float v) -> std::string {
    return input->setAxis(a, v) ? std::string() : "unknown axis \"" + a + "\"";
  };
  out.script.mouse = [input](Vec2 p, int button, bool down) {
    input->setMousePosition(p);
    if (button >= 0) input->setMouseButton(button, down);
  };
  out.script.scroll = [input](float s) { input->addScroll(s); };
  out.script.click = [&engine](const std::string& path) -> std::string {
    std::string why;
    GameObject* target = resolveObject(engine, path, why);
    if (!target) return why;
    if (!ui::scriptClick(*target)) return "\"" + path + "\" is not on an active canvas";
    return {};
  };
  out.script.button = [](const std::string& handler, std::optional<int> arg) -> std::string {
    GameObject* b = ui::findButtonByHandler(handler, arg);
    if (!b) return "no active, clickable button is bound to " + handler + (arg ? " with " + std::to_string(*arg) : "");
    ui::scriptClick(*b);
    return {};
  };

  if (window) {
    out.pollEvents = [window, input] {
      return window->pollEvents([&](const SDL_Event& e) {
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) window->toggleFullscreen();
        input->handleSdlEvent(e);
      });
    };
    out.present = [window, &engine] {
      engine.setScreenSize(window->width(), window->height());
      window->present();
    };
    out.minimised = [window, renderer] {
      const bool m = window->minimised();
      renderer->setPaused(m);
      return m;
    };
  }
  if (gl) {
    out.screenshot = [gl](const std::string& file) { return writeScreenshot(*gl, file); };
    if (!window) out.present = [c = gl.get()] { c->present(); };
  }
  out.audioOut = [](const std::string&) { return std::string(); };  // written as the run goes
  // The context outlives the engine's systems: the platform is destroyed after the engine.
  out.context = gl;
  return {};
}

}  // namespace nm
