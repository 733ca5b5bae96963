/*
 * Writes a 44-bar track at 110 bpm, 96 seconds before the ring-out, over a four-bar chord loop.
 * One pass over the bars lays down pads, arpeggio, bass and drums, with early continues thinning
 * out the intro, break, outro and last bar. Melodies and risers are then placed by absolute bar
 * number, so moving a section means changing both the part limits and those numbers. The mixdown
 * comes last, once the buses and kick marks are complete.
 */
#include "song.h"
#include "tracks.h"

namespace soundgen {

std::vector<float> nightDrive() {
  Song s(110, 44, 0, 0x4E16);
  // Am F C G, a bar each.
  const std::vector<std::vector<double>> chords = {chord("A3 C4 E4"), chord("F3 A3 C4"), chord("G3 C4 E4"),
                                                   chord("G3 B3 D4")};
  const double roots[4] = {pitchOf("A1"), pitchOf("F1"), pitchOf("C2"), pitchOf("G1")};
  enum Part { Intro, Verse, Chorus, Break, Outro };
  // The order of the tests matters: bars below 12 have already returned when the chorus test asks
  // for bar < 20. Bars 0-3 are intro, 4-11 and 24-31 verse, 12-19 and 32-39 chorus, 20-23 break,
  // 40-43 outro.
  auto part = [](int bar) {
    if (bar < 4) return Intro;
    if (bar < 12 || (bar >= 24 && bar < 32)) return Verse;
    if (bar < 20 || (bar >= 32 && bar < 40)) return Chorus;
    if (bar < 24) return Break;
    return Outro;
  };
  PadTone padTone;
  padTone.cutoff = 1900;
  padTone.level = 0.085;
  PluckTone arpTone;
  arpTone.level = 0.1;
  arpTone.pan = 0.25;
  BassTone bassTone;
  bassTone.cutoff = 260;
  bassTone.envelope = 1300;
  bassTone.decay = 0.09;
  bassTone.level = 1.9;
  for (int bar = 0; bar < s.bars(); ++bar) {
    const Part p = part(bar);
    const int c = bar % 4;
    const bool last = bar == s.bars() - 1;
    // Chords: held through the bar, the last one rings out.
    for (double pitch : chords[c]) s.pattern(bar, "X", [&](Note n) {
        n.pitch = pitch;
        // The pattern's note is one step long, so its length is reset here. In the last bar 32
        // steps is two bars, about 4.4 seconds, ending within the 2.5 seconds kept after the song.
        n.length = s.at(bar * 16 + (last ? 32 : 16)) - n.time;
        pad(s.chords, n, padTone);
      });
    if (last) {
      s.pattern(bar, "X", [&](Note n) {
        n.pitch = roots[c] + 12;
        n.length = s.at(bar * 16 + 24) - n.time;
        bass(s.bass, n, bassTone);
      });
      // Skips arpeggio and drums, leaving only the held chord and bass.
      continue;
    }
    // The running arpeggio, up and down the chord; darker in the intro and the break.
    const double tones[4] = {chords[c][0] + 12, chords[c][1] + 12, chords[c][2] + 12, chords[c][0] + 24};
    static const int order[16] = {0, 1, 2, 3, 2, 1, 2, 3, 0, 1, 2, 3, 2, 3, 1, 2};
    // Steps through 350, 470, 590 and 710 over four bars, so the intro and break lead smoothly
    // into the 700 of the next section.
    arpTone.cutoff = (p == Intro || p == Break || p == Outro) ? 350 + 120 * (bar % 4) : 700;
    for (int i = 0; i < 16; ++i) pluck(s.chords, s.note(bar * 16 + i, 1, tones[order[i]], i % 4 == 0 ? 0.9 : 0.65), arpTone);
    if (p == Intro || p == Outro) continue;
    // Octave bass in eighths.
    if (p != Break)
      for (int i = 0; i < 8; ++i)
        bass(s.bass, s.note(bar * 16 + 2 * i, 1.6, roots[c] + (i % 2 ? 12 : 0), i % 2 ? 0.8 : 1.0), bassTone);
    // Drums.
    if (p == Break) {
      if (bar == 23) s.pattern(bar, "X...X...X...XoXo", [&](Note n) {
          snare(s.drums, n, s.rng);
        });
      continue;
    }
    s.pattern(bar, bar % 4 == 3 ? "X.....x.X.x....." : "X.......X.x.....", [&](Note n) {
      kick(s.drums, n, 1.0, 0.3);
      // Tells mixdown where to duck; a kick that is rendered but not marked leaves the other buses
      // at full level.
      s.markKick(n.time);
    });
    s.pattern(bar, bar % 8 == 7 ? "....X.......X.oo" : "....X.......X...", [&](Note n) { snare(s.drums, n, s.rng, 0.95); });
    s.pattern(bar, p == Chorus ? "x.o.x.o.x.o.x.oX" : "x.o.x.o.x.o.x.o.", [&](Note n) {
      // Only 'X' exceeds 0.9, so the flag is set just on the last step of chorus bars.
      hat(s.drums, n, s.rng, n.velocity > 0.9);
    });
    if (bar == 12 || bar == 24 || bar == 32) s.pattern(bar, "X", [&](Note n) { cymbal(s.drums, n, s.rng); });
  }
  // Placed outside the loop because outro bars continue before the cymbal line is reached.
  s.pattern(40, "X", [&](Note n) { cymbal(s.drums, n, s.rng); });
  // The lead sings over the choruses; the second time with a voice an octave up.
  const std::string hook =
      "E5:4 D5:2 C5:2 D5:4 E5:4 "
      "C5:6 A4:2 A4:4 C5:4 "
      "G5:4! E5:4 D5:2 C5:2 D5:4 "
      "B4:8 D5:4 G4:4 "
      "E5:4 A5:4! G5:2 E5:2 D5:4 "
      "C5:4 D5:2 E5:2 F5:4 E5:4 "
      "G5:6 E5:2 C5:4 D5:4 "
      "D5:12 -:4";
  LeadTone leadTone;
  leadTone.level = 0.34;
  // The hook is eight bars of 16 steps, one per line of text, and exactly fills a chorus.
  for (const Note& n : s.melody(12, hook)) lead(s.lead, n, leadTone);
  for (const Note& n : s.melody(32, hook)) lead(s.lead, n, leadTone);
  LeadTone high = leadTone;
  high.level = 0.1;
  high.square = 0.8;
  for (const Note& n : s.melody(32, hook, 12)) lead(s.lead, n, high);
  // The break answers with the hook's opening on a quiet pluck.
  PluckTone echo;
  echo.level = 0.2;
  echo.cutoff = 900;
  echo.decay = 0.3;
  // Bar 22 rests, and the final B4 sounds through bar 24, over the start of the second verse.
  for (const Note& n : s.melody(20, "E5:4 D5:2 C5:2 D5:4 E5:4 C5:6 A4:2 A4:8 -:16 G5:4 E5:4 D5:2 C5:2 D5:4 B4:16"))
    pluck(s.lead, n, echo);
  // The verses get a short answering figure.
  for (int bar : {8, 10, 28, 30})
    for (const Note& n : s.melody(bar, "-:8 A5:2 G5:2 E5:4 -:8 C5:2 D5:2 E5:4")) pluck(s.lead, n, echo);
  // Each riser lasts two bars and ends on the downbeat where a cymbal falls: bars 12, 24 and 32.
  riser(s.fx, s.at(10 * 16), s.at(12 * 16) - s.at(10 * 16), s.rng);
  riser(s.fx, s.at(22 * 16), s.at(24 * 16) - s.at(22 * 16), s.rng);
  riser(s.fx, s.at(30 * 16), s.at(32 * 16) - s.at(30 * 16), s.rng);
  Song::Mix m;
  m.roomDrums = 0.25;
  m.duckChords = 0.35;
  m.fadeIn = 0.5;
  return s.mixdown(m);
}

}  // namespace soundgen
