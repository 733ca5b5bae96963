/*
 * Writes a 40-bar swung track at 92 bpm, about 104 seconds before the ring-out. The bar loop plays
 * electric piano, bass, shaker and drums, adding pads from bar 24 and thinning out for the break
 * at bars 20-23. Mallet melodies are then laid over it at fixed bars, and the result is mixed.
 * Parts are written on straight steps; the Song's swing moves the odd ones about 46 ms late.
 */
#include "song.h"
#include "tracks.h"

namespace soundgen {

std::vector<float> sunsetCruise() {
  Song s(92, 40, 0.28, 0x5A5E7);
  // Dm9 G13 Cmaj9 A7, a bar each.
  const std::vector<std::vector<double>> chords = {chord("F3 A3 C4 E4"), chord("F3 B3 E4"), chord("E3 G3 B3 D4"),
                                                   chord("G3 A#3 C#4 E4")};
  const double roots[4] = {pitchOf("D2"), pitchOf("G1"), pitchOf("C2"), pitchOf("A1")};
  // The bass line: (step, interval above the root, length in sixteenths).
  struct Hit {
    int step, interval;
    double length;
  };
  // The closing interval of 5 leads onward: from D, G and A it is the next bar's root note.
  const Hit line[] = {{0, 0, 3}, {3, 12, 1}, {6, 0, 2}, {8, 7, 2}, {10, 10, 1}, {11, 12, 2}, {14, 7, 1}, {15, 5, 1}};
  BassTone round;
  round.saw = 0.35;
  round.sub = 0.9;
  round.cutoff = 380;
  round.envelope = 700;
  round.decay = 0.1;
  round.resonance = 0.9;
  round.drive = 1.2;
  round.level = 1.4;
  PadTone warm;
  warm.cutoff = 1100;
  warm.level = 0.07;
  warm.attack = 0.8;
  warm.release = 1.2;
  for (int bar = 0; bar < s.bars(); ++bar) {
    const int c = bar % 4;
    const bool end = bar == s.bars() - 1;
    // Bars 4-19 and 24-37 have kick, snare and hats; bar 38 drops them and the bass before the
    // ending.
    const bool groove = bar >= 4 && bar < 38 && !(bar >= 20 && bar < 24);
    // Piano comping: on the one, the "and" of two, and a push into beat four.
    if (end) {
      // The last bar would fall on A7 in the cycle, so the home chord is written out here instead.
      for (double pitch : chord("F3 A3 C4 E4 A4")) epiano(s.chords, s.note(bar * 16, 32, pitch, 0.8));
      bass(s.bass, s.note(bar * 16, 16, pitchOf("D2"), 0.9), round);
      continue;
    }
    // Only step and length are read here, with velocities matched by index. Step 7 is swung, so
    // that chord lasts 2.72 steps instead of 3.
    const Hit comp[] = {{0, 0, 6}, {7, 0, 3}, {10, 0, 3}};
    const double compVelocity[] = {0.8, 0.6, 0.36};
    for (int k = 0; k < 3; ++k)
      for (double pitch : chords[c])
        epiano(s.chords, s.note(bar * 16 + comp[k].step, comp[k].length, pitch, compVelocity[k]));
    if (bar >= 24) for (double pitch : chords[c]) pad(s.chords, s.note(bar * 16, 16, pitch + 12, 1.0), warm);
    if (bar >= 4 && bar < 38)
      for (const Hit& h : line) {
        // Keeps the notes at steps 0, 6 and 8.
        if (bar >= 20 && bar < 24 && h.step % 4 != 0 && h.step != 6) continue;  // the break leaves space
        bass(s.bass, s.note(bar * 16 + h.step, h.length * 0.9, roots[c] + h.interval, h.step == 0 ? 1.0 : 0.8), round);
      }
    s.pattern(bar, ".x.x.x.x.x.x.x.x", [&](Note n) { shaker(s.drums, n, s.rng); });
    if (!groove) continue;
    s.pattern(bar, bar % 4 == 3 ? "X......X..X...x." : "X......X..X.....", [&](Note n) {
      kick(s.drums, n, 0.9, 0.28);
      s.markKick(n.time);
    });
    s.pattern(bar, "....X..g....X..g", [&](Note n) { snare(s.drums, n, s.rng, 1.1, 0.7); });
    s.pattern(bar, "xgogxgogxgogxgox", [&](Note n) { hat(s.drums, n, s.rng, false, 0.3); });
    // Bars 7, 15 and 31; bar 23 is in the break and has already continued.
    if (bar % 8 == 7) s.pattern(bar, "..............X.", [&](Note n) { hat(s.drums, n, s.rng, true, 0.3); });
  }
  const std::string tune =
      "A5:2 C6:2 D6:4 C6:2 A5:2 G5:4 "
      "F5:4 G5:2 A5:2 B5:6 -:2 "
      "E5:4 G5:4 B5:4 D6:4 "
      "C#6:6 A5:2 E5:4 G5:4 "
      "F5:2 A5:2 C6:4 E6:2! D6:2 C6:4 "
      "B5:4 A5:2 G5:2 F5:6 -:2 "
      "E5:2 G5:2 B5:2 D6:2 E6:6 D6:2 "
      "C#6:4 E6:4 A5:8";
  for (int bar : {12, 32})
    for (const Note& n : s.melody(bar, tune)) mallet(s.lead, n, 0.4, 0.1);
  // The middle statement, an octave down, fills the eight bars between the other two.
  for (const Note& n : s.melody(24, tune, -12)) mallet(s.lead, n, 0.42, -0.15);
  // The break: a short mallet turn.
  for (const Note& n : s.melody(20, "-:8 D6:2 C6:2 A5:4 -:16 -:8 E6:2 D6:2 B5:4 -:8 C#6:4 A5:4"))
    mallet(s.lead, n, 0.32, 0.3);
  Song::Mix m;
  m.duckChords = 0.15;
  m.duckBass = 0.2;
  m.roomChords = 0.25;
  m.roomLead = 0.45;
  m.echoLead = 0.2;
  // Four steps is one beat, so repeats stay on the swung grid. With three, the repeat of a note on
  // the beat would come 46 ms ahead of the swung step.
  m.echoSteps = 4;
  m.roomSize = 0.86;
  m.fadeIn = 0.3;
  return s.mixdown(m);
}

}  // namespace soundgen
