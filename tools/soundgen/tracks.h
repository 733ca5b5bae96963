#pragma once
// The three music tracks, interleaved stereo at 44.1 kHz.
#include <vector>

namespace soundgen {

// 110 bpm, A minor: wide saw chords, a running arpeggio, octave bass, a singing lead.
std::vector<float> nightDrive();
// 128 bpm, F# minor: four on the floor, a rolling bass, off-beat stabs and a square-wave hook.
std::vector<float> redline();
// 92 bpm, swung, D dorian: electric piano, a funky bass, soft mallets.
std::vector<float> sunsetCruise();

}  // namespace soundgen
