/*
 * Writes device work down as events and tells the caller whether to carry it out. The active
 * recorders form a stack linked through previous_, and the static record functions append to the
 * top one alone. With no recorder active they store nothing and answer true, so drawing goes on as
 * usual.
 */
#include "platform/render/render_recorder.h"

#include "platform/core/object.h"
#include "platform/render/camera.h"
#include "platform/render/texture.h"

namespace nm {

namespace {
RenderRecorder* g_active = nullptr;
}

const MaterialValue* RenderEvent::property(const std::string& name) const {
  auto it = properties.find(name);
  return it == properties.end() ? nullptr : &it->second;
}

// previous_ is initialised before the body replaces g_active. Recorders must therefore end in
// reverse order of creation, as nested scopes do.
RenderRecorder::RenderRecorder(Mode mode) : mode_(mode), previous_(g_active) { g_active = this; }

RenderRecorder::~RenderRecorder() { g_active = previous_; }

// The pointers lead into events_, so clear() or another recorded event can leave them dangling.
std::vector<const RenderEvent*> RenderRecorder::blits() const {
  std::vector<const RenderEvent*> out;
  for (const RenderEvent& e : events_)
    if (e.kind == RenderEvent::Blit) out.push_back(&e);
  return out;
}

RenderRecorder* RenderRecorder::active() { return g_active; }

bool RenderRecorder::recordBlit(const Texture* source, const Texture* destination, const Material* material,
                                int pass) {
  if (!g_active) return true;
  RenderEvent e;
  e.kind = RenderEvent::Blit;
  e.pass = pass;
  e.source = source;
  e.destination = destination;
  // Sizes are copied because the event keeps bare texture pointers, which may outlive their
  // textures.
  if (source) {
    e.sourceWidth = source->width();
    e.sourceHeight = source->height();
  }
  if (destination) {
    e.destinationWidth = destination->width();
    e.destinationHeight = destination->height();
  }
  if (material) {
    e.shader = material->shader() ? material->shader()->name() : std::string();
    e.properties = material->properties();
  }
  g_active->events_.push_back(std::move(e));
  return g_active->mode_ == Mode::RecordAndDraw;
}

bool RenderRecorder::recordCamera(const Camera& camera, const Texture* target) {
  if (!g_active) return true;
  RenderEvent e;
  e.kind = RenderEvent::CameraRender;
  e.camera = camera.gameObject().name();
  e.destination = target;
  if (target) {
    e.destinationWidth = target->width();
    e.destinationHeight = target->height();
  }
  g_active->events_.push_back(std::move(e));
  return g_active->mode_ == Mode::RecordAndDraw;
}

// One event covers the whole call, however many faces the mask selects.
bool RenderRecorder::recordCube(const Camera& camera, const Texture& cube, int faceMask) {
  if (!g_active) return true;
  RenderEvent e;
  e.kind = RenderEvent::CubeRender;
  e.camera = camera.gameObject().name();
  e.destination = &cube;
  e.destinationWidth = cube.width();
  e.destinationHeight = cube.height();
  e.faceMask = faceMask;
  g_active->events_.push_back(std::move(e));
  return g_active->mode_ == Mode::RecordAndDraw;
}

}  // namespace nm
