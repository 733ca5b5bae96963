#pragma once
// The band: drum voices and synth voices that draw one note each into a stereo bus.
#include <vector>

#include "dsp.h"

namespace soundgen {

// Equal-power gains for a place from -1 (left) to +1 (right).
struct Pan {
  double left, right;
  explicit Pan(double pan) {
    const double a = (pan + 1) * kPi / 4;
    left = std::cos(a);
    right = std::sin(a);
  }
};

struct Bus {
  std::vector<float> l, r;
  explicit Bus(size_t frames = 0) : l(frames, 0.0f), r(frames, 0.0f) {}
  size_t size() const { return l.size(); }
  // Adds a mono sample at a place between the speakers.
  void add(size_t i, double v, const struct Pan& p);
  void add(size_t i, double v, double pan);
};

inline void Bus::add(size_t i, double v, const Pan& p) {
  if (i >= l.size()) return;
  l[i] += static_cast<float>(v * p.left);
  r[i] += static_cast<float>(v * p.right);
}
inline void Bus::add(size_t i, double v, double pan) { add(i, v, Pan(pan)); }

struct Note {
  double time;      // seconds from the song's start
  double length;    // seconds held
  double pitch;     // MIDI note number
  double velocity;  // 0..1
};

// Drums. `tone` shifts their pitch a little so each song's kit differs.
void kick(Bus& b, const Note& n, double tone = 1, double decay = 0.32);
void snare(Bus& b, const Note& n, Rng& rng, double tone = 1, double snappy = 1);
void clap(Bus& b, const Note& n, Rng& rng);
void hat(Bus& b, const Note& n, Rng& rng, bool open, double pan = 0.2);
void cymbal(Bus& b, const Note& n, Rng& rng);
void shaker(Bus& b, const Note& n, Rng& rng);
void riser(Bus& b, double start, double seconds, Rng& rng);

struct BassTone {
  double cutoff = 300, envelope = 1500, decay = 0.12, resonance = 1.4, sub = 0.5, saw = 0.8, drive = 1.5, level = 1;
};
void bass(Bus& b, const Note& n, const BassTone& t);

struct PadTone {
  double cutoff = 1600, attack = 0.35, release = 0.9, detune = 0.12, level = 0.18;
};
void pad(Bus& b, const Note& n, const PadTone& t);

struct PluckTone {
  double cutoff = 600, envelope = 4500, decay = 0.18, level = 0.22, square = 0.4, pan = 0;
};
void pluck(Bus& b, const Note& n, const PluckTone& t);

struct LeadTone {
  double cutoff = 3200, vibrato = 0.25, square = 0.5, level = 0.2, attack = 0.01, release = 0.12;
};
void lead(Bus& b, const Note& n, const LeadTone& t);

// An electric piano: two-operator FM with a tine on the attack.
void epiano(Bus& b, const Note& n, double level = 0.22);
// A soft mallet bell, for leads over the piano.
void mallet(Bus& b, const Note& n, double level = 0.2, double pan = 0);

}  // namespace soundgen
