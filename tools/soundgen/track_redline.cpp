/*
 * Writes a 48-bar track at 128 bpm, 90 seconds before the ring-out, with a kick on each beat and
 * bass in the gaps. The bar loop builds the backing: the beat, bass and pads first, claps and
 * stabs from bar 8, a breakdown at bars 32-35, and a single closing hit. Hooks, the breakdown tune
 * and risers are added afterwards at fixed bars that have to agree with the ranges in the drop and
 * breakdown tests. All of it goes through one Song, mixed at the end.
 */
#include "song.h"
#include "tracks.h"

namespace soundgen {

std::vector<float> redline() {
  Song s(128, 48, 0, 0x12ED);
  // F#m D A E, a bar each.
  const std::vector<std::vector<double>> chords = {chord("F#4 A4 C#5"), chord("F#4 A4 D5"), chord("E4 A4 C#5"),
                                                   chord("E4 G#4 B4")};
  const double roots[4] = {pitchOf("F#1"), pitchOf("D2"), pitchOf("A1"), pitchOf("E2")};
  auto drop = [](int bar) { return (bar >= 16 && bar < 32) || (bar >= 36 && bar < 44); };
  auto breakdown = [](int bar) { return bar >= 32 && bar < 36; };
  PluckTone stab;
  stab.decay = 0.07;
  stab.envelope = 5000;
  stab.cutoff = 900;
  stab.level = 0.11;
  stab.square = 0.2;
  PadTone padTone;
  padTone.cutoff = 1300;
  padTone.level = 0.09;
  padTone.attack = 0.6;
  for (int bar = 0; bar < s.bars(); ++bar) {
    const int c = bar % 4;
    const bool end = bar == s.bars() - 1;
    // Bass rolling in sixteenths between the kicks; its filter opens through the intro.
    BassTone b;
    b.resonance = 2.2;
    b.decay = 0.06;
    // Rises from 150 in bar 0 to 325 in bar 7, so the step to the fixed 330 is barely heard. The
    // tone is rebuilt for each bar to allow this.
    b.cutoff = bar < 8 ? 150 + 25 * bar : 330;
    b.envelope = bar < 8 ? 600 + 150 * bar : 1900;
    b.drive = 2.2;
    b.level = 1.5;
    if (!breakdown(bar) && !end)
      for (int i = 0; i < 16; ++i) {
        // Steps 0, 4, 8 and 12 belong to the kick. The first bass note after it comes 0.12 seconds
        // later, when the duck has already fallen to about a third.
        if (i % 4 == 0) continue;
        const double pitch = roots[c] + (i % 4 == 2 ? 12 : 0);
        bass(s.bass, s.note(bar * 16 + i, 0.8, pitch, i % 4 == 2 ? 1.0 : 0.8), b);
      }
    // Pads underneath, always, and alone in the breakdown.
    for (double pitch : chords[c]) pad(s.chords, s.note(bar * 16, end ? 32 : 16, pitch - 12, 1.0), padTone);
    if (end) {
      s.pattern(bar, "X", [&](Note n) {
        kick(s.drums, n, 0.95, 0.5);
        cymbal(s.drums, n, s.rng);
        // Pitch and length are changed only after the kick and cymbal have used the note as the
        // pattern made it.
        n.pitch = roots[c] + 12;
        n.length = s.at(bar * 16 + 12) - n.time;
        bass(s.bass, n, b);
      });
      continue;
    }
    if (breakdown(bar)) {
      // The breakdown builds back with a snare roll.
      if (bar >= 34)
        for (int i = 0; i < 16; ++i) {
          // The roll tightens: every fourth step in bar 34, every second in the first half of bar
          // 35, then every step.
          const double step = bar == 34 ? 4 : (i < 8 ? 2 : 1);
          if (std::fmod(i, step) != 0) continue;
          // Climbs evenly across both bars: 0.3 at the start, 0.65 at bar 35, about 0.98 on the
          // last hit.
          const double v = 0.3 + 0.7 * ((bar - 34) * 16 + i) / 32.0;
          snare(s.drums, s.note(bar * 16 + i, 1, 0, v), s.rng, 1.1, 1.2);
        }
      // No kick is marked in these bars, so the pads play without ducking.
      continue;
    }
    s.pattern(bar, "X...X...X...X...", [&](Note n) {
      kick(s.drums, n, 1.05, 0.26);
      s.markKick(n.time);
    });
    s.pattern(bar, "g.x.g.x.g.x.g.xo", [&](Note n) { hat(s.drums, n, s.rng, false, 0.25); });
    if (bar >= 8) {
      s.pattern(bar, bar % 4 == 3 ? "....X.......X.oX" : "....X.......X...", [&](Note n) { clap(s.drums, n, s.rng); });
      s.pattern(bar, "..x...x...x...x.", [&](Note n) { hat(s.drums, n, s.rng, true, -0.2); });
      // Off-beat stabs.
      s.pattern(bar, "...X..x...x..x..", [&](Note n) {
        for (double pitch : chords[c]) {
          // Each chord tone gets its own copy, keeping the time and velocity of the pattern's hit.
          Note k = n;
          k.pitch = pitch;
          k.length = s.stepLength() * 1.5;
          pluck(s.chords, k, stab);
        }
      });
    }
    // Falls on bars 16, 24 and 40. The second drop starts at bar 36, which is not a multiple of 8,
    // and gets no cymbal.
    if (drop(bar) && bar % 8 == 0) s.pattern(bar, "X", [&](Note n) { cymbal(s.drums, n, s.rng); });
  }
  // The hook, four bars, through the drops; the second drop an octave up on a brighter voice.
  const std::string hook =
      "C#5:2 C#5:2 F#5:2 C#5:2 A5:3! G#5:3 F#5:2 "
      "F#5:4 E5:2 D5:2 E5:4 C#5:4 "
      "C#5:2 C#5:2 E5:2 C#5:2 A5:3! G#5:3 E5:2 "
      "G#5:4 F#5:2 E5:2 B4:8";
  LeadTone hookTone;
  hookTone.square = 0.85;
  hookTone.cutoff = 2600;
  hookTone.vibrato = 0.15;
  hookTone.level = 0.27;
  hookTone.release = 0.06;
  for (int bar = 16; bar < 32; bar += 4)
    for (const Note& n : s.melody(bar, hook)) lead(s.lead, n, hookTone);
  LeadTone bright = hookTone;
  bright.square = 0.4;
  bright.cutoff = 4200;
  bright.level = 0.17;
  // The second drop keeps the hook at its written pitch and layers the octave above it, quieter.
  for (int bar = 36; bar < 44; bar += 4) {
    for (const Note& n : s.melody(bar, hook, 12)) lead(s.lead, n, bright);
    for (const Note& n : s.melody(bar, hook)) lead(s.lead, n, hookTone);
  }
  // The breakdown hums the hook slowly on a pluck.
  PluckTone soft;
  soft.level = 0.26;
  soft.decay = 0.35;
  soft.cutoff = 700;
  // Four bars of 16 steps, filling the breakdown exactly.
  for (const Note& n : s.melody(32, "C#5:4 F#5:4 A5:6 G#5:2 F#5:8 E5:8 C#5:4 E5:4 A5:6 G#5:2 B5:16")) pluck(s.lead, n, soft);
  // Four bars into the first drop, then two bars alongside the snare roll into the second.
  riser(s.fx, s.at(12 * 16), s.at(16 * 16) - s.at(12 * 16), s.rng);
  riser(s.fx, s.at(34 * 16), s.at(36 * 16) - s.at(34 * 16), s.rng);
  Song::Mix m;
  // Kicks are 0.47 seconds apart and the duck falls to about 0.014 in that time, so even this deep
  // setting recovers before the next one.
  m.duckChords = 0.6;
  m.duckBass = 0.5;
  m.roomDrums = 0.06;
  m.roomChords = 0.35;
  m.echoLead = 0.3;
  m.echoSteps = 3;
  return s.mixdown(m);
}

}  // namespace soundgen
