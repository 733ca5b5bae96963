#pragma once
// Building blocks of the sound generator: a seeded noise source, oscillators, filters, envelopes
// and the room. Everything is plain arithmetic on doubles so that the same build writes the same
// bytes on every run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace soundgen {

constexpr double kRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// splitmix64: small, fast, and the same everywhere.
struct Rng {
  uint64_t state;
  explicit Rng(uint64_t seed) : state(seed) {}
  uint64_t next() {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  double uni() { return (next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
  double bi() { return uni() * 2 - 1; }                                   // [-1, 1)
  double range(double a, double b) { return a + (b - a) * uni(); }
};

// sin(2 pi x) for x in cycles, to about 4e-6: the library's sine is the generator's hot spot.
inline double sine(double cycles) {
  double x = cycles - std::floor(cycles);
  if (x >= 0.5) x -= 1;  // [-0.5, 0.5)
  if (x > 0.25) x = 0.5 - x;
  else if (x < -0.25) x = -0.5 - x;
  const double z = kTwoPi * x, z2 = z * z;
  return z * (1 + z2 * (-1.0 / 6 + z2 * (1.0 / 120 + z2 * (-1.0 / 5040 + z2 * (1.0 / 362880)))));
}

// exp(-t / seconds) sampled at the audio rate, one multiplication a step.
struct Decay {
  double value, factor;
  Decay(double seconds, double start = 1) : value(start), factor(std::exp(-1 / (seconds * 44100.0))) {}
  double next() {
    const double v = value;
    value *= factor;
    return v;
  }
};

inline double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12); }
inline double dbGain(double db) { return std::pow(10.0, db / 20); }

// Band-limited step correction for the saw and square below.
inline double polyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}

struct Osc {
  double phase = 0;  // 0..1
  double saw(double hz) {
    const double dt = hz / kRate;
    double v = 2 * phase - 1 - polyBlep(phase, dt);
    advance(dt);
    return v;
  }
  double square(double hz, double width = 0.5) {
    const double dt = hz / kRate;
    double v = phase < width ? 1 : -1;
    double shifted = phase + 1 - width;
    if (shifted >= 1) shifted -= 1;
    v += polyBlep(phase, dt);
    v -= polyBlep(shifted, dt);
    advance(dt);
    return v;
  }
  double sine(double hz) {
    double v = soundgen::sine(phase);
    advance(hz / kRate);
    return v;
  }
  // A naive square, for metallic noises where aliasing does not matter.
  double rough(double hz) {
    double v = phase < 0.5 ? 1 : -1;
    advance(hz / kRate);
    return v;
  }
  double tri(double hz) {
    double v = 4 * std::fabs(phase - 0.5) - 1;
    advance(hz / kRate);
    return v;
  }
  void advance(double dt) {
    phase += dt;
    phase -= std::floor(phase);
  }
};

// State-variable filter (trapezoidal integration): low, band and high pass at once. Stable under
// fast cutoff changes; set() is the costly part, so callers update it every few samples.
struct Svf {
  double g = 0, k = 1, a1 = 0, a2 = 0, a3 = 0, ic1 = 0, ic2 = 0;
  double low = 0, band = 0, high = 0;
  void set(double hz, double q) {
    hz = std::clamp(hz, 10.0, kRate * 0.45);
    g = std::tan(kPi * hz / kRate);
    k = 1 / std::max(0.05, q);
    a1 = 1 / (1 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
  }
  void run(double v0) {
    const double v3 = v0 - ic2;
    const double v1 = a1 * ic1 + a2 * v3;
    const double v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    low = v2;
    band = v1;
    high = v0 - k * v1 - v2;
  }
};

// One-pole low pass, for smoothing and gentle tone control.
struct OnePole {
  double a = 0, z = 0;
  void set(double hz) { a = std::exp(-kTwoPi * hz / kRate); }
  double low(double x) { return z = x + a * (z - x); }
  double high(double x) { return x - low(x); }
};

// Attack, decay, sustain, release in seconds; `gate` is the held length.
inline double adsr(double t, double gate, double a, double d, double s, double r) {
  auto held = [&](double u) {
    if (u < a) return u / a;
    u -= a;
    return s + (1 - s) * std::exp(-u / std::max(1e-4, d));
  };
  if (t < gate) return held(t);
  const double at = held(gate);
  return at * std::exp(-(t - gate) / std::max(1e-4, r));
}

// A smooth saturation close to tanh, flat at +-1 beyond +-3.
inline double softClip(double x) {
  if (x > 3) return 1;
  if (x < -3) return -1;
  const double x2 = x * x;
  return x * (27 + x2) / (27 + 9 * x2);
}

// A stereo room: eight damped combs and four all-passes per side.
class Reverb {
 public:
  Reverb(double size, double damping) {
    static const int combs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const int passes[4] = {556, 441, 341, 225};
    for (int side = 0; side < 2; ++side) {
      for (int i = 0; i < 8; ++i) comb_[side][i].init(combs[i] + side * 23, size, damping);
      for (int i = 0; i < 4; ++i) pass_[side][i].init(passes[i] + side * 23);
    }
  }
  void run(double inL, double inR, double& outL, double& outR) {
    const double in = (inL + inR) * 0.015;
    double o[2];
    for (int side = 0; side < 2; ++side) {
      double acc = 0;
      for (auto& c : comb_[side]) acc += c.run(in);
      for (auto& p : pass_[side]) acc = p.run(acc);
      o[side] = acc;
    }
    outL = o[0];
    outR = o[1];
  }

 private:
  struct Comb {
    std::vector<double> buf;
    size_t at = 0;
    double feedback = 0, damp = 0, store = 0;
    void init(int n, double fb, double d) {
      buf.assign(n, 0);
      feedback = fb;
      damp = d;
    }
    double run(double x) {
      const double y = buf[at];
      store = y * (1 - damp) + store * damp;
      buf[at] = x + store * feedback;
      if (++at == buf.size()) at = 0;
      return y;
    }
  };
  struct AllPass {
    std::vector<double> buf;
    size_t at = 0;
    void init(int n) { buf.assign(n, 0); }
    double run(double x) {
      const double b = buf[at];
      buf[at] = x + b * 0.5;
      if (++at == buf.size()) at = 0;
      return b - x;
    }
  };
  Comb comb_[2][8];
  AllPass pass_[2][4];
};

// Scales a buffer so that its largest magnitude is `peak`.
inline void normalize(std::vector<float>& s, double peak) {
  double m = 0;
  for (float v : s) m = std::max(m, static_cast<double>(std::fabs(v)));
  if (m <= 0) return;
  const double k = peak / m;
  for (float& v : s) v = static_cast<float>(v * k);
}

}  // namespace soundgen
