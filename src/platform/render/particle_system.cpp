/*
 * Simulates particles in one flat array. Each update ages and moves the living ones first, then,
 * while playing, turns the emission rate into whole particles for emit to append, so new ones
 * first move on the next update. Positions are kept in world or object space depending on
 * worldSpace, and worldPosition converts them.
 */
#include "platform/render/particle_system.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/render/registry.h"

namespace nm {

void ParticleSystem::awake() {
  particles_.reserve(static_cast<size_t>(std::max(0, maxParticles)));
  if (playOnAwake) play();
}

void ParticleSystem::play() {
  playing_ = true;
  elapsed_ = 0;
}
void ParticleSystem::stop() { playing_ = false; }
void ParticleSystem::clear() { particles_.clear(); }

void ParticleSystem::emit(int count) {
  Random& rng = rng_;
  const Quat rot = gameObject().rotation();
  const Vec3 origin = worldSpace ? gameObject().position() : Vec3(0);
  const float cone = spreadAngle * kDegToRad;
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
    // A direction within the cone around +z, uniform over the cap.
    const float cosA = 1.0f - rng.value() * (1.0f - std::cos(cone));
    const float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
    const float phi = rng.value() * 6.2831853f;
    Vec3 dir(sinA * std::cos(phi), sinA * std::sin(phi), cosA);
    Vec3 offset(0);
    if (shapeRadius > 0) {
      offset = Vec3(rng.value() * 2 - 1, rng.value() * 2 - 1, rng.value() * 2 - 1) * shapeRadius;
    }
    if (worldSpace) {
      dir = rot * dir;
      offset = rot * offset;
    }
    particles_.push_back({origin + offset, dir * startSpeed, 0.0f, std::max(0.01f, lifetime)});
  }
}

void ParticleSystem::update() {
  const float dt = engine().clock().deltaTime();
  if (dt <= 0) return;
  // Ageing and motion; the dead are swapped out so the array never reallocates.
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.life) {
      // The last particle fills the gap and i stays put, so it is aged in this same pass; array
      // order is not kept.
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    // Local particles turn with the object when read, so world gravity is first turned the
    // opposite way.
    const Vec3 g = worldSpace ? gravity : glm::inverse(gameObject().rotation()) * gravity;
    p.velocity += g * dt;
    p.position += p.velocity * dt;
    ++i;
  }
  if (!playing_) return;
  elapsed_ += dt;
  if (!looping && elapsed_ > duration) {
    playing_ = false;
    return;
  }
  // The fraction carries over: at rate 10 and dt 0.25 the debt is 2.5, so 2 are emitted and 0.5
  // stays, giving 3 next time. Particles refused at maxParticles are not owed later.
  emitDebt_ += emissionRate * dt;
  const int n = static_cast<int>(emitDebt_);
  emitDebt_ -= static_cast<float>(n);
  if (n > 0) emit(n);
}

Vec3 ParticleSystem::worldPosition(const Particle& p) const {
  return worldSpace ? p.position : gameObject().transformPoint(p.position);
}

void ParticleSystem::onEnable() { RenderRegistry::add(RenderRegistry::get().particles, this); }
void ParticleSystem::onDisable() { RenderRegistry::remove(RenderRegistry::get().particles, this); }
// The registry is handed a raw pointer, which must not outlive the object.
ParticleSystem::~ParticleSystem() { RenderRegistry::remove(RenderRegistry::get().particles, this); }

}  // namespace nm
