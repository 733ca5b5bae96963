#include "sfx.h"

#include "dsp.h"

namespace soundgen {

namespace {

std::vector<float> blank(double seconds) { return std::vector<float>(static_cast<size_t>(seconds * kRate), 0.0f); }

// A struck body: decaying sines at inharmonic frequencies.
void modes(std::vector<float>& out, size_t at, Rng& rng, int count, double lowHz, double highHz, double minDecay,
           double maxDecay, double level) {
  for (int m = 0; m < count; ++m) {
    const double hz = lowHz * std::pow(highHz / lowHz, rng.uni());
    const double decay = rng.range(minDecay, maxDecay);
    const double amp = level * rng.range(0.3, 1.0) / std::sqrt(count);
    const double phase = rng.uni() * kTwoPi;
    const size_t n = std::min(out.size() - at, static_cast<size_t>(decay * 7 * kRate));
    for (size_t i = 0; i < n; ++i) {
      const double t = i / kRate;
      out[at + i] += static_cast<float>(amp * std::exp(-t / decay) * std::sin(kTwoPi * hz * t + phase));
    }
  }
}

// A burst of filtered noise.
void burst(std::vector<float>& out, size_t at, Rng& rng, double seconds, double hz, double q, double level,
           double attack = 0.001) {
  Svf f;
  f.set(hz, q);
  const size_t n = std::min(out.size() - at, static_cast<size_t>(seconds * 6 * kRate));
  for (size_t i = 0; i < n; ++i) {
    const double t = i / kRate;
    f.run(rng.bi());
    const double env = std::min(1.0, t / attack) * std::exp(-t / seconds);
    out[at + i] += static_cast<float>(level * env * f.band);
  }
}

// The low thud of two masses meeting.
void thud(std::vector<float>& out, size_t at, double hz, double seconds, double level) {
  Osc o;
  const size_t n = std::min(out.size() - at, static_cast<size_t>(seconds * 6 * kRate));
  for (size_t i = 0; i < n; ++i) {
    const double t = i / kRate;
    const double f = hz * (1 + 1.5 * std::exp(-t / 0.02));
    out[at + i] += static_cast<float>(level * std::exp(-t / seconds) * o.sine(f));
  }
}

size_t at(double seconds) { return static_cast<size_t>(seconds * kRate); }

// Brings the last `seconds` down to silence, so a one-shot never ends on a click.
void fadeTail(std::vector<float>& s, double seconds) {
  const size_t n = std::min(s.size(), at(seconds));
  for (size_t i = 0; i < n; ++i) s[s.size() - 1 - i] *= static_cast<float>(static_cast<double>(i) / n);
}

// Renders a periodic process three times over and keeps the last period, so every filter has
// settled into the cycle and the loop's end runs on into its start.
template <class Step>
std::vector<float> seamless(size_t period, Step step) {
  std::vector<float> out(period);
  for (size_t n = 0; n < 3 * period; ++n) {
    const double v = step(n % period);
    if (n >= 2 * period) out[n - 2 * period] = static_cast<float>(v);
  }
  return out;
}

}  // namespace

std::vector<float> crash(int variant) {
  Rng rng(0xC0FFEEull + variant * 7919);
  std::vector<float> s = blank(variant == 3 ? 0.9 : 1.8);
  switch (variant) {
    case 0:  // heavy crunch: a deep hit, a body ringing, metal folding, debris falling
      thud(s, 0, 55, 0.18, 0.9);
      burst(s, 0, rng, 0.08, 900, 0.4, 1.6);
      burst(s, 0, rng, 0.25, 3500, 0.6, 0.5, 0.003);
      modes(s, 0, rng, 14, 180, 3200, 0.05, 0.25, 0.8);
      for (int i = 0; i < 9; ++i) {
        const double t = 0.03 + 0.35 * std::pow(rng.uni(), 1.5);
        burst(s, at(t), rng, rng.range(0.01, 0.04), rng.range(600, 2500), 1.2, rng.range(0.4, 0.9));
      }
      for (int i = 0; i < 14; ++i) {
        const double t = 0.25 + 1.0 * rng.uni();
        modes(s, at(t), rng, 2, 1500, 6000, 0.01, 0.05, 0.12 * (1.4 - t / 1.3));
      }
      break;
    case 1:  // glass: a sharp hit and shards showering down
      thud(s, 0, 80, 0.08, 0.6);
      burst(s, 0, rng, 0.05, 4500, 0.5, 1.4);
      burst(s, 0, rng, 0.3, 7000, 0.8, 0.35, 0.002);
      modes(s, 0, rng, 6, 400, 2200, 0.05, 0.2, 0.4);
      for (int i = 0; i < 70; ++i) {
        const double t = 0.01 + 1.1 * std::pow(rng.uni(), 2.0);
        const double level = 0.35 * (1.2 - t) * rng.range(0.3, 1.0);
        modes(s, at(t), rng, 2, 2500, 9500, 0.008, 0.06, level);
        if (rng.uni() < 0.3) burst(s, at(t), rng, 0.006, 8000, 1.0, level);
      }
      break;
    case 2: {  // grinding scrape that ends in a knock
      thud(s, 0, 70, 0.12, 0.7);
      burst(s, 0, rng, 0.05, 1200, 0.5, 1.2);
      Svf grind, screech;
      grind.set(1100, 0.9);
      screech.set(2400, 6);
      Osc wobble;
      double rough = 0;
      OnePole smooth;
      smooth.set(40);
      const size_t n = at(1.1);
      for (size_t i = 0; i < n; ++i) {
        const double t = i / kRate;
        if (i % 64 == 0) {
          grind.set(900 + 500 * std::sin(kTwoPi * 3.1 * t) + 300 * rng.bi(), 0.9);
          rough = rng.uni();
        }
        const double amp = smooth.low(rough) * std::min(1.0, t / 0.03) * std::exp(-t / 0.45);
        const double x = rng.bi();
        grind.run(x);
        screech.run(x);
        const double tone = 0.18 * std::sin(kTwoPi * (1650 + 60 * wobble.sine(7.3)) * t) * std::exp(-t / 0.3);
        s[i] += static_cast<float>(amp * (1.4 * grind.band + 0.6 * screech.band) + tone);
      }
      modes(s, at(0.9), rng, 8, 150, 2000, 0.05, 0.3, 0.6);
      thud(s, at(0.9), 65, 0.1, 0.5);
      burst(s, at(0.9), rng, 0.04, 1500, 0.5, 0.6);
      break;
    }
    default:  // a light bump: a dull knock and a short rattle of plastic
      thud(s, 0, 95, 0.09, 0.9);
      burst(s, 0, rng, 0.03, 1400, 0.6, 0.9);
      modes(s, 0, rng, 8, 350, 1800, 0.02, 0.09, 0.7);
      for (int i = 0; i < 6; ++i) {
        const double t = 0.04 + 0.2 * rng.uni();
        burst(s, at(t), rng, 0.008, rng.range(1500, 4000), 1.5, 0.3);
      }
      break;
  }
  for (float& v : s) v = static_cast<float>(softClip(v * 1.3));
  fadeTail(s, 0.15);
  normalize(s, 0.89);
  return s;
}

std::vector<float> engineLoop() {
  // 264 samples per firing, four firings per engine cycle, 42 cycles per loop (1.006 s).
  const size_t firing = 264, firings = 4 * 42, period = firing * firings;
  Rng rng(0xE61E);
  // Each cylinder fires a little differently; that unevenness is what makes it sound like an
  // engine rather than a buzzer.
  const double cylinderLevel[4] = {1.0, 0.82, 0.93, 0.76};
  const int cylinderLag[4] = {0, 5, -3, 7};
  std::vector<double> jitter(firings);
  for (double& j : jitter) j = rng.range(0.9, 1.1);
  std::vector<double> noise(period);
  for (double& v : noise) v = rng.bi();
  // The combustion pulses, laid out over one loop with their tails wrapping around.
  std::vector<double> pulses(period, 0.0);
  for (size_t k = 0; k < firings; ++k) {
    const size_t start = (k * firing + period + cylinderLag[k % 4]) % period;
    const double level = cylinderLevel[k % 4] * jitter[k];
    for (size_t i = 0; i < 700; ++i) {
      const double t = i / kRate;
      const double p = level * std::exp(-t / 0.0016) * (1 - std::exp(-t / 0.0002));
      pulses[(start + i) % period] += p;
    }
  }
  Svf body, pipe, intake, rumble;
  body.set(420, 2.5);
  pipe.set(1350, 3.0);
  intake.set(2600, 1.2);
  rumble.set(170, 1.0);
  OnePole dc, top;
  dc.set(25);
  top.set(5200);
  auto out = seamless(period, [&](size_t n) {
    const double p = pulses[n];
    body.run(p);
    pipe.run(p);
    rumble.run(p);
    // Intake roar: noise that breathes with the firing.
    intake.run(noise[n] * (0.3 + p));
    const double v = 1.3 * rumble.low + 1.1 * body.band + 0.5 * pipe.band + 0.25 * intake.band + 0.35 * p;
    return top.low(dc.high(softClip(1.4 * v)));
  });
  normalize(out, 0.8);
  return out;
}

std::vector<float> tyreSkid() {
  // 2 s loop; every wobble completes whole cycles in it.
  const size_t period = static_cast<size_t>(2 * kRate);
  Rng rng(0x5C1D);
  std::vector<double> noise(period);
  for (double& v : noise) v = rng.bi();
  // A slow random drift of the squeal's pitch, periodic and with no net change.
  std::vector<double> drift(period);
  OnePole lp;
  lp.set(3);
  for (int pass = 0; pass < 2; ++pass)
    for (size_t n = 0; n < period; ++n) drift[n] = lp.low(noise[(n * 7) % period]);
  double mean = 0;
  for (double d : drift) mean += d;
  mean /= period;
  for (double& d : drift) d -= mean;
  const double baseHz = 1100;  // 2200 cycles per loop
  Svf scrub, squeal;
  scrub.set(1800, 0.7);
  squeal.set(baseHz, 12);
  double phase = 0, phase2 = 0;
  auto out = seamless(period, [&](size_t n) {
    const double t = static_cast<double>(n) / kRate;
    const double hz = baseHz * (1 + 0.035 * std::sin(kTwoPi * 6 * t) + 4.0 * drift[n]);
    phase += hz / kRate;
    phase -= std::floor(phase);
    phase2 += 2.02 * hz / kRate;
    phase2 -= std::floor(phase2);
    if (n == 0) phase = phase2 = 0;
    const double chatter = 0.75 + 0.25 * std::sin(kTwoPi * 23 * t);
    scrub.run(noise[n]);
    squeal.run(noise[n]);
    const double tone = 0.55 * std::sin(kTwoPi * phase) + 0.18 * std::sin(kTwoPi * phase2);
    return chatter * (tone * (0.8 + 0.6 * squeal.band) + 0.35 * scrub.band);
  });
  normalize(out, 0.7);
  return out;
}

std::vector<float> siren() {
  // A wail: up in 1.5 s, down in 2.5 s, over a horn's narrow band.
  const size_t period = static_cast<size_t>(4 * kRate);
  std::vector<double> hz(period);
  double cycles = 0;
  for (size_t n = 0; n < period; ++n) {
    const double t = static_cast<double>(n) / kRate;
    const double u = t < 1.5 ? 0.5 - 0.5 * std::cos(kPi * t / 1.5) : 0.5 + 0.5 * std::cos(kPi * (t - 1.5) / 2.5);
    hz[n] = 650 + 850 * u;
    cycles += hz[n] / kRate;
  }
  // Stretch the sweep a hair so the loop holds a whole number of cycles.
  const double k = std::round(cycles) / cycles;
  Svf horn, presence;
  horn.set(1400, 0.9);
  presence.set(3200, 2);
  OnePole tone;
  tone.set(5000);
  double phase = 0;
  auto out = seamless(period, [&](size_t n) {
    if (n == 0) phase = 0;
    const double f = hz[n] * k;
    const double dt = f / kRate;
    double v = phase < 0.5 ? 1 : -1;
    v += polyBlep(phase, dt) - polyBlep(std::fmod(phase + 0.5, 1.0), dt);
    phase += dt;
    phase -= std::floor(phase);
    horn.run(v);
    presence.run(v);
    return tone.low(softClip(0.9 * (horn.band + 0.3 * presence.band + 0.1 * v)));
  });
  normalize(out, 0.6);
  return out;
}

std::vector<float> uiClick() {
  std::vector<float> s = blank(0.05);
  Rng rng(0xC11C);
  Svf f;
  f.set(3000, 1.2);
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = i / kRate;
    f.run(rng.bi());
    const double tick = 0.6 * std::sin(kTwoPi * 1750 * t) * std::exp(-t / 0.006);
    const double body = 0.35 * std::sin(kTwoPi * 620 * t) * std::exp(-t / 0.012);
    const double snap = 0.5 * f.band * std::exp(-t / 0.0015);
    s[i] = static_cast<float>((tick + body + snap) * std::min(1.0, t / 0.0004));
  }
  normalize(s, 0.7);
  return s;
}

std::vector<float> rewardChime() {
  std::vector<float> s = blank(1.6);
  // A bright major arpeggio of bells and a sparkle on top.
  const double notes[] = {76, 80, 83, 88};  // E5 G#5 B5 E6
  for (int k = 0; k < 4; ++k) {
    const size_t start = at(0.065 * k);
    const double f = midiHz(notes[k]);
    const double level = k == 3 ? 0.5 : 0.35;
    for (size_t i = 0; start + i < s.size(); ++i) {
      const double t = i / kRate;
      const double index = 2.2 * std::exp(-t / 0.15) + 0.4;
      const double mod = index * std::sin(kTwoPi * 3.5 * f * t);
      const double bell = std::sin(kTwoPi * f * t + mod) + 0.3 * std::sin(kTwoPi * 2.005 * f * t);
      s[start + i] += static_cast<float>(level * bell * std::exp(-t / (k == 3 ? 0.55 : 0.3)) * std::min(1.0, t / 0.002));
    }
  }
  Rng rng(0xC4A1);
  for (int i = 0; i < 12; ++i) {
    const double t0 = 0.2 + 0.6 * rng.uni();
    const double f = rng.range(4000, 8000);
    for (size_t j = 0; at(t0) + j < s.size() && j < at(0.2); ++j) {
      const double t = j / kRate;
      s[at(t0) + j] += static_cast<float>(0.06 * std::sin(kTwoPi * f * t) * std::exp(-t / 0.04));
    }
  }
  // A little room so it rings out.
  Reverb room(0.8, 0.3);
  for (size_t i = 0; i < s.size(); ++i) {
    double l, r;
    room.run(s[i], s[i], l, r);
    s[i] += static_cast<float>(0.6 * (l + r));
  }
  fadeTail(s, 0.4);
  normalize(s, 0.7);
  return s;
}

}  // namespace soundgen
