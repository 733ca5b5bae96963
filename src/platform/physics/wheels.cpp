// Wheel colliders: suspension rays after the step, then tyre and suspension forces for the next
// step, solved as bounded impulses on a copy of the body's predicted velocity.
//
// The forces are those that make the body's next-step velocity satisfy the tyres: rolling
// without slip where the grip allows, no sideways slide where the grip allows, wheels stopped
// where the brakes allow. Solving them as bounded impulses (rather than springs on slip) keeps
// stiff curves from jittering and braked cars from creeping, and the next step applies them
// together with gravity, so a car at rest reads a velocity of zero.
#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/core/object.h"
#include "platform/physics/ray_query.h"
#include "platform/physics/wheel_collider.h"

namespace nm {

namespace {

constexpr int kIterations = 8;
constexpr float kTwoPi = 6.28318531f;

struct WheelWork {
  WheelCollider* w = nullptr;
  Vec3 anchor{0};  // the hub at full compression, world
  bool grounded = false;
  btVector3 r, n, f, s, up;
  float load = 0;           // N
  float inertia = 1;        // kg m^2
  float R = 1, invInertia = 1, invMassF = 0, invMassS = 0;  // for the iterations
  float kf = 0, ks = 0;     // inverse effective masses along f and s
  btVector3 af{0, 0, 0}, as{0, 0, 0};  // spin of the body per unit impulse along f and s
  float maxF = 0, maxS = 0, maxB = 0;  // impulse bounds
  float pf = 0, ps = 0, pb = 0;        // accumulated impulses
  float omega = 0;
  btRigidBody* ground = nullptr;
  btVector3 groundVel{0, 0, 0};
};

// One body's share of a step: its wheels (work[first, first + count)), and the velocity copy the
// impulses act on.
struct CarWork {
  BodyProxy* bp = nullptr;
  size_t first = 0, count = 0;
  btVector3 v, w, com;
  float invM = 0;
  bool settled = false;  // the last pass changed no impulse
};

// The vector sums of the impulse passes, four lanes at a time where the processor has them: the
// same products, sums and differences as Bullet's vector operations in the same order (a cross
// product's lanes are each its two products and their difference; a dot product adds x, y, then
// z), so the same figures to the bit. The fourth lane is carried along and never read.
#if defined(__SSE2__)
using Lanes = __m128;
inline Lanes load(const btVector3& a) { return _mm_loadu_ps(a.m_floats); }
inline void store(btVector3& to, Lanes a) { _mm_storeu_ps(to.m_floats, a); }
inline Lanes add(Lanes a, Lanes b) { return _mm_add_ps(a, b); }
inline Lanes sub(Lanes a, Lanes b) { return _mm_sub_ps(a, b); }
inline Lanes scaled(Lanes a, float s) { return _mm_mul_ps(a, _mm_set1_ps(s)); }
inline Lanes cross(Lanes a, Lanes b) {
  const Lanes ayzx = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1)), bzxy = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
  const Lanes azxy = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2)), byzx = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
  return _mm_sub_ps(_mm_mul_ps(ayzx, bzxy), _mm_mul_ps(azxy, byzx));
}
inline float dot(Lanes a, Lanes b) {
  const Lanes p = _mm_mul_ps(a, b);
  return _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1))), _mm_movehl_ps(p, p)));
}
#else
using Lanes = btVector3;
inline Lanes load(const btVector3& a) { return a; }
inline void store(btVector3& to, Lanes a) { to = a; }
inline Lanes add(Lanes a, Lanes b) { return a + b; }
inline Lanes sub(Lanes a, Lanes b) { return a - b; }
inline Lanes scaled(Lanes a, float s) { return a * s; }
inline Lanes cross(Lanes a, Lanes b) { return a.cross(b); }
inline float dot(Lanes a, Lanes b) { return a.dot(b); }
#endif

// One pass of the impulse iterations over a car's wheels; false when it changed some impulse.
bool solvePass(CarWork& car, std::span<WheelWork> wheels) {
  Lanes v = load(car.v), w = load(car.w);
  const float invM = car.invM;
  bool settled = true;
  for (WheelWork& k : wheels) {
    const float R = k.R;
    if (k.maxB > 0) {
      const float np = std::clamp(k.pb - k.inertia * k.omega, -k.maxB, k.maxB);
      settled = settled && np == k.pb;
      k.omega += (np - k.pb) * k.invInertia;
      k.pb = np;
    }
    if (!k.grounded) continue;
    // An impulse that stays as it was moves nothing (its change is zero): the velocity, the spin
    // and the contact's velocity stay as they are, and need no working out again.
    const Lanes r = load(k.r), groundVel = load(k.groundVel);
    Lanes pv = sub(add(v, cross(w, r)), groundVel);
    {
      const float c = k.omega * R - dot(pv, load(k.f));
      const float np = std::clamp(k.pf + c * k.invMassF, -k.maxF, k.maxF);
      const float d = np - k.pf;
      k.pf = np;
      if (d != 0) {
        settled = false;
        v = add(v, scaled(load(k.f), d * invM));
        w = add(w, scaled(load(k.af), d));
        k.omega -= d * R * k.invInertia;
        pv = sub(add(v, cross(w, r)), groundVel);
      }
    }
    {
      const float c = dot(pv, load(k.s));
      const float np = std::clamp(k.ps - c * k.invMassS, -k.maxS, k.maxS);
      const float d = np - k.ps;
      k.ps = np;
      if (d != 0) {
        settled = false;
        v = add(v, scaled(load(k.s), d * invM));
        w = add(w, scaled(load(k.as), d));
      }
    }
  }
  store(car.v, v);
  store(car.w, w);
  return settled;
}

}  // namespace

void PhysicsWorld::Impl::stepWheels(float dt) {
  if (!(dt > 0)) return;
  static thread_local std::vector<WheelWork> work;
  static thread_local std::vector<CarWork> cars;
  work.clear();
  cars.clear();
  const btVector3 g = world.getGravity();
  const float gmag = g.length();
  // Rays, springs and impulse bounds, body by body; then the impulse passes, a pass of every
  // body in turn (each body's passes depend on one another, not on another body's, so the
  // processor works on several at once); then the forces, body by body.
  for (Rigidbody* rb : bodies) {
    BodyProxy& bp = rb->proxy();
    if (bp.wheels.empty() || !bp.inWorld) continue;
    btRigidBody& b = *bp.body;
    bool torque = false;
    for (WheelCollider* w : bp.wheels) torque = torque || w->motorTorque != 0;
    if (!b.isActive() && !torque) continue;  // asleep: the wheels keep their state
    if (torque && !bp.kinematic) b.activate(true);

    const btTransform& bt0 = b.getWorldTransform();
    const btVector3 up = bt0.getBasis().getColumn(1);
    const btVector3 com = b.getCenterOfMassPosition();
    const float invM = b.getInvMass();
    const btMatrix3x3& invI = b.getInvInertiaTensorWorld();
    // The velocity the next step would give without the wheels.
    btVector3 v = b.getLinearVelocity();
    if (bp.gravity && !bp.kinematic) v += g * dt;
    btVector3 w = b.getAngularVelocity();

    // One broadphase walk for all of the body's wheel rays, each ray then tested against what
    // lies in its own box.
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    bool allShort = true;
    const size_t first = work.size();
    for (WheelCollider* wc : bp.wheels) {
      WheelWork& k = work.emplace_back();
      k.w = wc;
      k.anchor = wc->gameObject().transformPoint(wc->center);
      const btVector3 from = bt(k.anchor);
      const float reach = std::max(0.0f, wc->suspensionDistance) + std::max(0.01f, wc->radius);
      allShort = allShort && reach < kShortRay;
      lo.setMin(from);
      lo.setMin(from - up * reach);
      hi.setMax(from);
      hi.setMax(from - up * reach);
    }
    if (allShort) solidsInBox(btDbvtVolume::FromMM(lo, hi), wheelCandidates);
    const std::span<WheelWork> mine(work.data() + first, work.size() - first);

    for (WheelWork& k : mine) {
      WheelCollider* wc = k.w;
      k.up = up;
      k.inertia = std::max(1e-3f, 0.5f * wc->mass * wc->radius * wc->radius);
      k.omega = wc->omega_;
      GameObject& wo = wc->gameObject();
      const Vec3 anchor = k.anchor;
      const float travel = std::max(0.0f, wc->suspensionDistance);
      const float reach = travel + std::max(0.01f, wc->radius);
      const btVector3 from = bt(anchor), to = from - up * reach;
      NearestRay ray(from, to);
      ray.ignoreBody = rb;
      ray.layerMask = layerMask[std::clamp(wo.layer(), 0, 31)];
      if (allShort)
        castAmong(wheelCandidates, ray);
      else
        castNearest(*this, ray);
      wc->grounded_ = ray.collider != nullptr;
      if (!wc->grounded_) {
        wc->compression_ = 0;
        continue;
      }
      const float dist = ray.m_closestHitFraction * reach;
      const float comp = std::clamp(travel - (dist - wc->radius), 0.0f, travel);
      const btVector3 point = from - up * dist;
      k.grounded = true;
      k.n = ray.normal.normalized();
      k.r = point - com;
      if (Rigidbody* other = ray.collider->proxy().body; other && !other->proxy().kinematic) {
        k.ground = other->proxy().body.get();
        k.groundVel = k.ground->getVelocityInLocalPoint(point - k.ground->getCenterOfMassPosition());
      } else if (other) {
        k.groundVel = other->proxy().body->getVelocityInLocalPoint(point - other->proxy().body->getCenterOfMassPosition());
      }
      // Heading along the ground: the wheel's forward, turned by the steer angle about up.
      // The turn is worked out again only when the angle changes (a wheel held straight, or at
      // one angle through a bend, keeps it), bit for bit the one it would be.
      if (const uint32_t bits = std::bit_cast<uint32_t>(wc->steerAngle); bits != wc->steerBits_) {
        wc->steerBits_ = bits;
        wc->steerTurn_ = glm::angleAxis(wc->steerAngle * kDegToRad, Vec3(0, 1, 0));
      }
      btVector3 heading = bt(wo.rotation() * wc->steerTurn_ * Vec3(0, 0, 1));
      btVector3 fdir = heading - k.n * heading.dot(k.n);
      if (fdir.length2() < 1e-8f) fdir = up.cross(k.n).cross(k.n);
      k.f = fdir.normalized();
      k.s = k.n.cross(k.f);
      const btVector3 pointVel = b.getLinearVelocity() + b.getAngularVelocity().cross(k.r) - k.groundVel;
      // How fast the ray shortens: the hub's speed toward the ground, not along the tilted axis
      // (a pitched car driving over flat ground does not compress its springs).
      const btVector3 hubVel = b.getLinearVelocity() + b.getAngularVelocity().cross(from - com) - k.groundVel;
      const float compSpeed = -hubVel.dot(k.n) / std::max(0.1f, up.dot(k.n));
      const float pre = wc->sprungMass_ * gmag;
      const float target = std::clamp(wc->suspensionSpring.targetPosition, 0.0f, 1.0f) * travel;
      float force = pre + wc->suspensionSpring.spring * (comp - target) + wc->suspensionSpring.damper * compSpeed;
      force = std::max(0.0f, force);
      k.load = force;
      wc->compression_ = comp;
      // Spring impulse on the velocity copy.
      const btVector3 j = up * (force * dt);
      v += j * invM;
      w += invI * k.r.cross(j);
      // Slip now, which picks grip while gripping or the sliding value beyond the peak.
      const float vLong = pointVel.dot(k.f), vLat = pointVel.dot(k.s);
      const float slipF = k.omega * wc->radius - vLong;
      k.maxF = wc->forwardFriction.limit(slipF) * force * dt;
      k.maxS = wc->sidewaysFriction.limit(vLat) * force * dt;
      const btVector3 rf = k.r.cross(k.f), rs = k.r.cross(k.s);
      k.af = invI * rf;
      k.as = invI * rs;
      k.kf = invM + rf.dot(k.af);
      k.ks = invM + rs.dot(k.as);
      wc->hit_.point = nmv(point);
      wc->hit_.normal = nmv(k.n);
      wc->hit_.forwardDir = nmv(k.f);
      wc->hit_.sidewaysDir = nmv(k.s);
      wc->hit_.force = force;
      wc->hit_.forwardSlip = slipF;
      wc->hit_.sidewaysSlip = vLat;
      wc->hit_.collider = ray.collider;
    }

    // Motor and spin drag act on every wheel; the brakes work inside the iterations.
    for (WheelWork& k : mine) {
      const WheelCollider& wc = *k.w;
      k.omega += wc.motorTorque * dt / k.inertia;
      k.omega -= k.omega * std::clamp(wc.wheelDampingRate * dt / k.inertia, 0.0f, 1.0f);
      k.maxB = std::max(0.0f, wc.brakeTorque) * dt;
    }
    // Start from last step's impulses: a car held on a slope needs the same ones every step, and
    // a few iterations from there leave no residual creep.
    if (!bp.kinematic) {
      for (WheelWork& k : mine) {
        WheelCollider& wc = *k.w;
        const float R = std::max(0.01f, wc.radius);
        k.pb = std::clamp(wc.warmB_, -k.maxB, k.maxB);
        k.omega += k.pb / k.inertia;
        if (!k.grounded) continue;
        k.pf = std::clamp(wc.warmF_, -k.maxF, k.maxF);
        k.ps = std::clamp(wc.warmS_, -k.maxS, k.maxS);
        const btVector3 j = k.f * k.pf + k.s * k.ps;
        v += j * invM;
        w += invI * k.r.cross(j);
        k.omega -= k.pf * R / k.inertia;
      }
    }
    if (bp.kinematic) {
      for (WheelWork& k : mine) {
        // A kinematic body is not pushed: the wheels roll with the ground.
        if (k.grounded) k.omega = ((b.getLinearVelocity() + b.getAngularVelocity().cross(k.r) - k.groundVel).dot(k.f)) / std::max(0.01f, k.w->radius);
      }
    } else {
      // What the iterations divide by does not change in them: reciprocals, once.
      for (WheelWork& k : mine) {
        k.R = std::max(0.01f, k.w->radius);
        k.invInertia = 1 / k.inertia;
        k.invMassF = 1 / (k.R * k.R * k.invInertia + k.kf);
        k.invMassS = k.grounded ? 1 / k.ks : 0;
      }
      // The body under a wheel wakes now (before a body later in the list decides whether it is
      // asleep), as it always has before its own turn came.
      for (WheelWork& k : mine)
        if (k.grounded && k.ground) k.ground->activate(true);
    }
    CarWork& car = cars.emplace_back();
    car.bp = &bp;
    car.first = first;
    car.count = mine.size();
    car.v = v;
    car.w = w;
    car.com = com;
    car.invM = invM;
  }

  // A pass that changes no impulse leaves every velocity and spin as it found it, and so would
  // every pass after it: a body's passes stop there (most steps of a car cruising or held still
  // settle within a few).
  for (int it = 0; it < kIterations; ++it) {
    bool more = false;
    for (CarWork& car : cars) {
      if (car.settled || car.bp->kinematic) continue;
      car.settled = solvePass(car, std::span<WheelWork>(work.data() + car.first, car.count));
      more = more || !car.settled;
    }
    if (!more) break;
  }

  for (CarWork& car : cars) {
    BodyProxy& bp = *car.bp;
    btRigidBody& b = *bp.body;
    const btVector3 com = car.com;
    for (WheelWork& k : std::span<WheelWork>(work.data() + car.first, car.count)) {
      WheelCollider& wc = *k.w;
      wc.omega_ = k.omega;
      wc.warmF_ = k.grounded ? k.pf : 0;
      wc.warmS_ = k.grounded ? k.ps : 0;
      wc.warmB_ = k.pb;
      wc.rpm_ = k.omega * 60.0f / kTwoPi;
      // Within a turn either way the remainder is the angle itself (fmod keeps the sign), and
      // within two it is one turn less (exact: the two are within a factor of two).
      const float spin = wc.spinAngle_ + k.omega * dt * kRadToDeg;
      if (spin > -360.0f && spin < 360.0f)
        wc.spinAngle_ = spin;
      else if (spin >= 360.0f && spin < 720.0f)
        wc.spinAngle_ = spin - 360.0f;
      else if (spin <= -360.0f && spin > -720.0f)
        wc.spinAngle_ = spin + 360.0f;
      else
        wc.spinAngle_ = std::fmod(spin, 360.0f);
      if (!k.grounded || bp.kinematic) continue;
      const btVector3 force = (k.up * (k.load * dt) + k.f * k.pf + k.s * k.ps) / dt;
      b.applyForce(force, k.r);
      if (k.ground) {
        const btVector3 at = (k.r + com) - k.ground->getCenterOfMassPosition();
        k.ground->applyForce(-force, at);
      }
    }
  }
}

}  // namespace nm
