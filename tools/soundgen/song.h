#pragma once
// A song being written: the grid of bars and sixteenth steps, the instrument groups, and the
// mixdown (side-chain ducking under the kick, a shared room and echo, a gentle master limiter).
#include <string>
#include <vector>

#include "instruments.h"

namespace soundgen {

class Song {
 public:
  Song(double bpm, int bars, double swing = 0, uint64_t seed = 1);

  // Seconds at sixteenth step `s` from the start (odd steps late by the swing).
  double at(double step) const;
  double stepLength() const { return 15.0 / bpm_; }
  int bars() const { return bars_; }
  size_t frames() const { return drums.size(); }

  // A note lasting `steps` sixteenths from step `step` (whole steps from the song's start).
  Note note(double step, double steps, double pitch, double velocity = 0.9) const;

  // Runs `hit` for each non-rest character of a 16-character bar pattern at bar `bar`:
  // 'X' 1.0, 'x' 0.75, 'o' 0.45, 'g' 0.25 (a ghost note), '.' rest.
  template <class Hit>
  void pattern(int bar, const char* steps, Hit hit) const {
    for (int i = 0; i < 16 && steps[i]; ++i) {
      const double v = velocityOf(steps[i]);
      if (v > 0) hit(note(bar * 16 + i, 1, 0, v));
    }
  }
  // A melody from bar `bar`: space-separated "C#5:4" (note and sixteenths), "-:2" rests; a
  // trailing '!' accents the note. Returns the notes, transposed by `shift` semitones.
  std::vector<Note> melody(int bar, const std::string& text, double shift = 0, double velocity = 0.85) const;

  void markKick(double time) { kicks_.push_back(time); }

  // Groups, each with its own ducking, room and echo sends.
  Bus drums, bass, chords, lead, fx;
  Rng rng;

  struct Mix {
    double duckChords = 0.5, duckBass = 0.4, duckLead = 0.15;
    double roomDrums = 0.12, roomChords = 0.3, roomLead = 0.3, roomFx = 0.4;
    double echoLead = 0.25, echoChords = 0.0;
    double echoSteps = 3;  // dotted eighth
    double roomSize = 0.84, roomDamping = 0.3;
    double fadeIn = 0.0, fadeOut = 2.5;  // seconds
  };
  // Interleaved stereo, peak at -1 dBFS.
  std::vector<float> mixdown(const Mix& m) const;

  static double velocityOf(char c);

 private:
  double bpm_;
  int bars_;
  double swing_;
  std::vector<double> kicks_;
};

// Pitch names ("C4" = 60, "F#2", "Bb3") to MIDI numbers; -1 for a rest ("-").
double pitchOf(const std::string& name);
std::vector<double> chord(const std::string& names);

}  // namespace soundgen
