#include "platform/shake/camera_shake.h"

#include <cmath>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/render/camera.h"

namespace nm {

namespace {
CameraShake* active = nullptr;

// shake() may come from anywhere in a frame, a collision callback inside the engine's loop over
// its systems included, where adding a system would pull the list from under that loop. So the
// first shake of an engine without the system makes this helper, whose start step (which runs
// outside those loops) adds the system and the shakes asked for meanwhile.
struct ShakeInstaller : Component {
  int pending = 0;
  void start() override {
    if (!CameraShake::current()) CameraShake::install(engine());
    for (int i = 0; i < pending; ++i) CameraShake::current()->add(ShakeSettings{});
    engine().destroy(&gameObject());
  }
};
Ref<ShakeInstaller> installer;
}  // namespace

CameraShake::CameraShake() {
  active = this;
  shakes_.reserve(16);
}
CameraShake::~CameraShake() {
  if (active == this) active = nullptr;
}

CameraShake* CameraShake::current() { return active; }

void CameraShake::install(Engine& e) { e.addSystem(std::make_unique<CameraShake>()); }

void CameraShake::shake() {
  if (active) {
    active->add(ShakeSettings{});
    return;
  }
  if (!Engine::hasCurrent()) return;
  ShakeInstaller* i = installer.get();
  if (!i) {
    i = &engine().createObject("CameraShake")->addComponent<ShakeInstaller>();
    installer = i;
  }
  ++i->pending;
}

void CameraShake::add(const ShakeSettings& s) { shakes_.push_back({s, engine().clock().time()}); }

void CameraShake::offsetAt(double time, Vec3& pos, Vec3& euler) const {
  pos = Vec3(0);
  euler = Vec3(0);
  for (const Shake& k : shakes_) {
    const float t = static_cast<float>(time - k.start);
    if (t < 0 || t >= k.s.duration) continue;
    const float left = 1.0f - t / k.s.duration;
    const float fade = left * left;
    // One wobble pattern on the game clock for every shake: shakes at the same frequency add up
    // in step, so stacking always shakes harder and never cancels out.
    const float w = static_cast<float>(std::fmod(time * k.s.frequency, 1000.0) * 2.0 * 3.14159265358979);
    pos += Vec3(std::sin(w), std::sin(w * 1.31f + 1.7f), std::sin(w * 0.77f + 0.4f) * 0.3f) * (k.s.amplitude * fade);
    euler += Vec3(std::sin(w * 1.13f + 2.1f), 0, std::sin(w * 0.91f + 0.9f)) * (k.s.rotationDegrees * fade);
  }
}

void CameraShake::render() {
  const double now = engine().clock().time();
  std::erase_if(shakes_, [&](const Shake& k) { return now - k.start >= k.s.duration; });
  if (shakes_.empty()) return;
  Camera* cam = Camera::main();
  if (!cam) return;
  GameObject& o = cam->gameObject();
  Vec3 dp, de;
  offsetAt(now, dp, de);
  shaken_ = &o;
  savedPos_ = o.position();
  savedRot_ = o.rotation();
  o.setPositionAndRotation(savedPos_ + savedRot_ * dp, savedRot_ * fromEuler(de));
}

void CameraShake::endFrame() {
  if (GameObject* o = shaken_.get()) o->setPositionAndRotation(savedPos_, savedRot_);
  shaken_ = nullptr;
}

}  // namespace nm
