#pragma once
// Particle systems: camera-facing billboards emitted from the object's position at a rate, each
// living `lifetime` seconds of game time, moving at `startSpeed` within a cone around the
// object's +z axis, pulled by gravity, and blending size and colour from start to end over its
// life. Smoke, fire, sparks and rain are settings of this one component.
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/data/asset.h"

namespace nm {

class Material;

class ParticleSystem : public Component {
 public:
  // ---- Settings
  bool playOnAwake = true;
  bool looping = true;
  float duration = 5;          // seconds of emission when not looping
  float emissionRate = 10;     // particles per second
  int maxParticles = 500;
  float lifetime = 2;          // seconds
  float startSpeed = 2;        // metres per second
  float spreadAngle = 20;      // half-angle of the emission cone, degrees
  float shapeRadius = 0;       // particles start within this sphere
  Vec3 gravity{0, 0, 0};       // metres per second squared
  float startSize = 0.5f;      // metres
  float endSize = 1;
  Color startColor{1, 1, 1, 1};
  Color endColor{1, 1, 1, 0};
  bool additive = false;       // additive blending (fire, sparks) instead of alpha (smoke)
  bool worldSpace = true;      // particles stay where they were emitted when the object moves
  float stretch = 0;           // billboards stretch along the velocity by speed x this (rain)
  Asset<Material> material;    // optional; the default is a soft round sprite

  // ---- Run time
  void play();
  void stop();  // no new particles; the living ones finish
  void clear();
  void emit(int count);
  bool isPlaying() const { return playing_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }

  struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age;
    float life;
  };
  const std::vector<Particle>& particles() const { return particles_; }
  // Particle positions in world space (converted when simulating in local space).
  Vec3 worldPosition(const Particle& p) const;

  void awake() override;
  void update() override;
  void onEnable() override;
  void onDisable() override;
  ~ParticleSystem() override;

 private:
  std::vector<Particle> particles_;
  // Its own source, so that effects never shift the game's random draws.
  Random rng_{0x706172746963ull};
  float emitDebt_ = 0;
  float elapsed_ = 0;
  bool playing_ = false;
};

}  // namespace nm
