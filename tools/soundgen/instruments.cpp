/*
 * Synthesises drum and melodic voices, adding their samples to what the bus already holds, so
 * overlapping notes sum. A call turns seconds into a start frame and a length, then steps sample
 * by sample from oscillators or noise, through the voice's own shaping, to an envelope and the
 * bus. Oscillators, filters and envelopes last only for the call. The noise voices draw from the
 * caller's Rng, so reordering or resizing those calls changes the noise that later ones get.
 */
#include "instruments.h"

namespace soundgen {

namespace {

size_t startOf(const Note& n) { return static_cast<size_t>(n.time * kRate); }
size_t span(double seconds) { return static_cast<size_t>(seconds * kRate); }

// A held note's level: a linear attack, then `sustain` reached with time constant `decay`, and
// after the gate an exponential release. Stepped once per sample.
struct Envelope {
  // The attack is kept in samples and is at least 1, so next() never divides by zero.
  double attack, decay, sustain, release;
  size_t gate;
  size_t i = 0;
  double level = 0, held = 0;
  double kDecay, kRelease;
  Envelope(double a, double d, double s, double r, double gateSeconds)
      : attack(std::max(1.0, a * kRate)),
        decay(d),
        sustain(s),
        release(r),
        gate(span(gateSeconds)),
        kDecay(std::exp(-1 / (std::max(1e-4, d) * kRate))),
        kRelease(std::exp(-1 / (std::max(1e-4, r) * kRate))) {}
  // During the decay, `held` falls from 1 towards 0 and spans the gap above the sustain: with
  // sustain 0.8 and held 0.5 the level is 0.9. The release multiplies whatever level was last
  // reached, so a note let go during its attack fades from there without a jump.
  double next() {
    if (i < gate) {
      if (i < attack) {
        level = i / attack;
        held = 1;
      } else {
        held *= kDecay;
        level = sustain + (1 - sustain) * held;
      }
    } else {
      level *= kRelease;
    }
    ++i;
    return level;
  }
};

}  // namespace

void kick(Bus& b, const Note& n, double tone, double decay) {
  const Pan centre(0);
  Osc o;
  Decay body(decay), sweep(0.035), click(0.0015);
  double clickPhase = 0;
  const size_t s = startOf(n), len = span(decay * 6);
  for (size_t i = 0; i < len; ++i) {
    // The pitch falls from 178 Hz to 48 Hz, times `tone`, with a 35 ms time constant.
    const double hz = tone * (48 + 130 * sweep.next());
    const double v = o.sine(hz) * body.next() + click.next() * sine(clickPhase) * 0.25;
    clickPhase += 1800 / kRate;
    b.add(s + i, n.velocity * 0.95 * softClip(1.6 * v), centre);
  }
}

void snare(Bus& b, const Note& n, Rng& rng, double tone, double snappy) {
  const Pan place(0.05);
  Osc a, c;
  Svf f;
  f.set(4200 * tone, 0.6);
  OnePole hp;
  hp.set(900);
  Decay body(0.055), drop(0.01), rattle(0.14);
  const size_t s = startOf(n), len = span(0.5);
  for (size_t i = 0; i < len; ++i) {
    const double v = (0.6 * a.sine(185 * tone * (1 + 0.3 * drop.next())) + 0.3 * c.sine(330 * tone)) * body.next();
    const double x = hp.high(rng.bi());
    f.run(x);
    const double noise = snappy * (0.7 * f.low + 0.3 * x) * rattle.next();
    b.add(s + i, n.velocity * 0.6 * (v + noise), place);
  }
}

void clap(Bus& b, const Note& n, Rng& rng) {
  const Pan place(-0.1);
  Svf f;
  f.set(1150, 1.4);
  const size_t s = startOf(n), len = span(0.45);
  // In frames, the gap is 418 and the tail starts at 1234. The slaps fire at 0, 418 and 836, and
  // the last is cut off at 1254, so the tail is already sounding when it ends.
  const size_t gap = span(0.0095), tailStart = span(0.028);
  Decay flick(0.0035), tail(0.085, 0.8);
  for (size_t i = 0; i < len; ++i) {
    // Three quick slaps, then the room.
    if (i % gap == 0 && i < 3 * gap) flick.value = 1;
    double env = i < 3 * gap ? flick.next() : 0;
    if (i >= tailStart) env += tail.next();
    f.run(rng.bi());
    b.add(s + i, n.velocity * 1.1 * env * f.band, place);
  }
}

void hat(Bus& b, const Note& n, Rng& rng, bool open, double pan) {
  const Pan place(pan);
  // Six square waves at the classic metallic ratios, plus noise, through a high pass.
  static const double ratios[6] = {1.0, 1.4471, 1.6170, 1.9265, 2.5028, 2.6637};
  Osc o[6];
  Svf hp, air;
  hp.set(7500, 0.8);
  air.set(11000, 0.7);
  const double decay = open ? 0.22 : 0.03;
  Decay env(decay);
  const size_t s = startOf(n), len = span(decay * 5);
  for (size_t i = 0; i < len; ++i) {
    double metal = 0;
    // The fundamentals lie between 310 and about 826 Hz, far below the 7500 Hz high pass, so
    // mainly their upper harmonics are heard.
    for (int k = 0; k < 6; ++k) metal += o[k].rough(310 * ratios[k]);
    const double x = 0.12 * metal + 0.6 * rng.bi();
    hp.run(x);
    air.run(x);
    b.add(s + i, n.velocity * 0.5 * (hp.high + 0.4 * air.band) * env.next(), place);
  }
}

void cymbal(Bus& b, const Note& n, Rng& rng) {
  const Pan left(-0.3), right(0.6);
  Svf hp;
  hp.set(5200, 0.7);
  Osc o[4];
  Decay env(0.7);
  const size_t s = startOf(n), len = span(2.6);
  for (size_t i = 0; i < len; ++i) {
    const double metal = o[0].rough(421) + o[1].rough(587) + o[2].rough(803) + o[3].rough(1117);
    hp.run(0.1 * metal + rng.bi());
    const double v = n.velocity * 0.22 * hp.high * env.next() * std::min(1.0, i / 88.0);
    b.add(s + i, v, left);
    // The right side gets the same signal 17 frames (about 0.4 ms) later and quieter, which widens
    // the sound.
    b.add(s + i + 17, v * 0.6, right);
  }
}

void shaker(Bus& b, const Note& n, Rng& rng) {
  const Pan place(0.45);
  Svf f;
  f.set(8500, 1.0);
  Decay env(0.025);
  const size_t s = startOf(n), len = span(0.09);
  for (size_t i = 0; i < len; ++i) {
    f.run(rng.bi());
    // The 12 ms ramp outpaces the 25 ms decay, so the level peaks when the ramp ends, giving a
    // soft swell instead of a hit.
    b.add(s + i, n.velocity * 0.3 * f.band * env.next() * std::min(1.0, i / (0.012 * kRate)), place);
  }
}

void riser(Bus& b, double start, double seconds, Rng& rng) {
  Svf f;
  const size_t s = static_cast<size_t>(start * kRate), len = span(seconds);
  for (size_t i = 0; i < len; ++i) {
    const double u = static_cast<double>(i) / len;
    // Equal steps of u are equal musical intervals: 400 Hz at the start, about 1789 Hz halfway,
    // nearly 8000 Hz at the end.
    if (i % 32 == 0) f.set(400 * std::pow(20.0, u), 2.0);
    f.run(rng.bi());
    b.add(s + i, 0.25 * u * u * f.band, -0.4 + 0.8 * u);
  }
}

void bass(Bus& b, const Note& n, const BassTone& t) {
  const Pan centre(0);
  Osc saw, sub;
  Svf f;
  Envelope env(0.003, 0.2, 0.8, 0.02, n.length);
  Decay sweep(t.decay);
  const double hz = midiHz(n.pitch);
  const size_t s = startOf(n), len = span(n.length + 0.12);
  for (size_t i = 0; i < len; ++i) {
    const double e = sweep.next();
    // The test also holds at i = 0, so the filter is set before its first run. With the default
    // tone and velocity 1 the cutoff falls from 1800 Hz towards 300 Hz.
    if (i % 16 == 0) f.set(t.cutoff + t.envelope * n.velocity * e, t.resonance);
    f.run(t.saw * saw.saw(hz) + t.sub * sub.sine(hz));
    // Saturation comes before the envelope, so the release fades the note without changing how
    // hard it is driven.
    b.add(s + i, t.level * n.velocity * 0.5 * softClip(t.drive * f.low) * env.next(), centre);
  }
}

void pad(Bus& b, const Note& n, const PadTone& t) {
  // Three saws a side, each side detuned its own way, so the chord is wide.
  Osc o[6];
  // Spread starting phases keep the saws from all jumping at once on the first cycles.
  for (int k = 0; k < 6; ++k) o[k].phase = 0.137 * k;
  Svf fl, fr;
  Envelope env(t.attack, 1.0, 1.0, t.release, n.length);
  const double hz = midiHz(n.pitch);
  const double cents[6] = {0, -1, 1, 0.5, -0.5, 1.5};
  double f[6];
  // The table holds multipliers of `detune`, not cents: with detune 0.12, an entry of 1 raises 440
  // Hz by 0.1% to 440.44 Hz.
  for (int k = 0; k < 6; ++k) f[k] = hz * (1 + t.detune * cents[k] / 12 * 0.1);
  // The loop writes to the bus directly, without the bounds check in Bus::add, so the length is
  // cut to the frames left. The inner min makes that zero, not a wrapped huge number, when the
  // note starts past the end.
  const size_t s = startOf(n), len = std::min(b.size() - std::min(b.size(), s), span(n.length + t.release * 4));
  for (size_t i = 0; i < len; ++i) {
    if (i % 32 == 0) {
      // The sweep follows song time, not note time, so notes sounding together move together,
      // between 0.6 and 1.0 of the cutoff.
      const double c = t.cutoff * (0.8 + 0.2 * sine(0.15 * (n.time + i / kRate)));
      fl.set(c, 0.8);
      fr.set(c * 1.07, 0.8);
    }
    fl.run(o[0].saw(f[0]) + o[1].saw(f[1]) + o[2].saw(f[2]));
    fr.run(o[3].saw(f[3]) + o[4].saw(f[4]) + o[5].saw(f[5]));
    const double e = env.next() * n.velocity * t.level;
    b.l[s + i] += static_cast<float>(e * fl.low);
    b.r[s + i] += static_cast<float>(e * fr.low);
  }
}

void pluck(Bus& b, const Note& n, const PluckTone& t) {
  const Pan place(t.pan);
  Osc a, c;
  Svf f;
  Decay sweep(t.decay), body(t.decay * 2.2), off(0.05);
  const double hz = midiHz(n.pitch);
  const size_t s = startOf(n), gate = span(n.length), len = span(n.length + t.decay * 4);
  for (size_t i = 0; i < len; ++i) {
    // Reads the sweep without stepping it; the next() below steps it once a sample, so the decay
    // time doesn't depend on how often the filter is updated.
    if (i % 16 == 0) f.set(t.cutoff + t.envelope * n.velocity * sweep.value, 1.6);
    sweep.next();
    f.run((1 - t.square) * a.saw(hz) + t.square * c.square(hz * 1.002, 0.35));
    // The first off.next() returns 1, so the extra fade after the gate joins on without a click.
    const double env = body.next() * std::min(1.0, i / 88.0) * (i < gate ? 1 : off.next());
    b.add(s + i, n.velocity * t.level * f.low * env, place);
  }
}

void lead(Bus& b, const Note& n, const LeadTone& t) {
  const Pan place(0.05);
  Osc a, c;
  Svf f;
  Envelope env(t.attack, 0.3, 0.75, t.release, n.length);
  Decay bright(0.25);
  const double hz = midiHz(n.pitch);
  const size_t s = startOf(n), len = span(n.length + t.release * 5);
  double bend = 1;
  for (size_t i = 0; i < len; ++i) {
    if (i % 32 == 0) {
      const double u = i / kRate;
      // Vibrato waits 0.18 s, then grows to full depth by 0.43 s. The depth is in semitones, hence
      // the division by 12 below.
      const double depth = t.vibrato * std::min(1.0, std::max(0.0, (u - 0.18) / 0.25));
      bend = std::pow(2.0, depth * sine(5.4 * u) / 12);
      f.set(t.cutoff * (0.6 + 0.8 * bright.value), 1.1);
    }
    bright.next();
    const double f0 = hz * bend;
    f.run((1 - t.square) * a.saw(f0) + t.square * c.square(f0 * 1.003, 0.5));
    b.add(s + i, n.velocity * t.level * f.low * env.next(), place);
  }
}

void epiano(Bus& b, const Note& n, double level) {
  const double hz = midiHz(n.pitch);
  const size_t s = startOf(n), len = span(n.length + 1.2);
  Envelope env(0.002, 1.4, 0.0, 0.25, n.length);
  Decay index(0.45), tine(0.03);
  double pc = 0, pt = 0;
  Pan place(0);
  const double step = hz / kRate;
  for (size_t i = 0; i < len; ++i) {
    const double depth = (1.6 * index.next() + 0.25) * (0.6 + 0.6 * n.velocity);
    // sine() takes cycles, so the modulation depth in radians is divided by two pi.
    const double v = sine(pc + depth / kTwoPi * sine(pc)) + 0.3 * tine.next() * sine(pt);
    pc += step;
    pt += 14.0 * step;
    if (pc >= 1) pc -= 1;
    // The tine's phase steps 14 times as fast and can pass more than one whole cycle a sample on
    // very high notes, so floor is used here instead of subtracting 1.
    if (pt >= 1) pt -= std::floor(pt);
    // A slow tremolo moves each chord across the stereo field.
    if (i % 64 == 0) place = Pan(0.35 * sine(2.3 * (n.time + i / kRate)));
    b.add(s + i, env.next() * n.velocity * level * v, place);
  }
}

void mallet(Bus& b, const Note& n, double level, double pan) {
  const Pan place(pan);
  const double hz = midiHz(n.pitch);
  const size_t s = startOf(n), gate = span(n.length), len = span(n.length + 1.5);
  Decay index(0.08), ring(0.6), second(0.4), off(0.15);
  double p = 0;
  const double step = hz / kRate;
  for (size_t i = 0; i < len; ++i) {
    // The partials use whole multiples of p, so wrapping p by 1 shifts them by whole cycles and
    // leaves no click.
    const double v = sine(p + 1.2 * index.next() / kTwoPi * sine(4 * p)) + 0.25 * sine(2 * p) * second.next();
    p += step;
    if (p >= 1) p -= 1;
    const double env = std::min(1.0, i / 132.0) * ring.next() * (i < gate ? 1 : off.next()) * n.velocity * level;
    b.add(s + i, env * v, place);
  }
}

}  // namespace soundgen
