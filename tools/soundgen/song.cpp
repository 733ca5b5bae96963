/*
 * Turns a written song into finished stereo samples. Note text and grid steps become Notes timed
 * in seconds, which callers render into the five buses; marked kick times are kept apart from the
 * audio. mixdown then reads the buses and kicks together, so it has to come after every note is
 * rendered and every kick marked. It ducks, adds echo and room, limits, trims, fades and
 * normalizes, in that order, and leaves the Song unchanged.
 */
#include "song.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace soundgen {

// The extra 4 seconds give the last notes room to ring; mixdown keeps up to 2.5 of them. The other
// buses take their size from drums, so drums must stay declared first.
Song::Song(double bpm, int bars, double swing, uint64_t seed)
    : drums(static_cast<size_t>((bars * 4 * 60.0 / bpm + 4) * kRate)),
      bass(drums.size()),
      chords(drums.size()),
      lead(drums.size()),
      fx(drums.size()),
      rng(seed),
      bpm_(bpm),
      bars_(bars),
      swing_(swing) {}

// Swing delays odd steps by a fraction of a step: at 0.28, step 1 falls at 1.28 step lengths and
// step 2 stays at 2. A fractional step moves with the whole step it lies in.
double Song::at(double step) const {
  const double whole = std::floor(step);
  const bool odd = static_cast<long>(whole) % 2 != 0;
  return (step + (odd ? swing_ : 0)) * stepLength();
}

// The length is the gap between two swung times, so a note ends where the next begins. With swing
// 0.28 a one-step note lasts 1.28 steps from step 0 but 0.72 from step 1.
Note Song::note(double step, double steps, double pitch, double velocity) const {
  const double t = at(step);
  return Note{t, at(step + steps) - t, pitch, velocity};
}

double Song::velocityOf(char c) {
  switch (c) {
    case 'X': return 1.0;
    case 'x': return 0.75;
    case 'o': return 0.45;
    case 'g': return 0.25;
    default: return 0;
  }
}

// Needs a capital A to G, then an optional # or b, then the octave; std::stoi throws if the octave
// is missing. Bb3 gives 11 - 1 + 12 * 4 = 58.
double pitchOf(const std::string& name) {
  if (name.empty() || name[0] == '-') return -1;
  static const int base[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  int n = base[name[0] - 'A'];
  size_t i = 1;
  if (i < name.size() && name[i] == '#') n += 1, ++i;
  if (i < name.size() && name[i] == 'b') n -= 1, ++i;
  const int octave = std::stoi(name.substr(i));
  return 12 * (octave + 1) + n;
}

std::vector<double> chord(const std::string& names) {
  std::istringstream in(names);
  std::vector<double> out;
  std::string w;
  while (in >> w) out.push_back(pitchOf(w));
  return out;
}

std::vector<Note> Song::melody(int bar, const std::string& text, double shift, double velocity) const {
  std::istringstream in(text);
  std::vector<Note> out;
  std::string token;
  double step = bar * 16;
  while (in >> token) {
    // The accent follows the length, as in "G5:4!", so it is stripped before the length is parsed.
    const bool accent = token.back() == '!';
    if (accent) token.pop_back();
    const size_t colon = token.find(':');
    const std::string name = token.substr(0, colon);
    const double len = colon == std::string::npos ? 1 : std::stod(token.substr(colon + 1));
    const double p = pitchOf(name);
    if (p >= 0) out.push_back(note(step, len, p + shift, accent ? 1.0 : velocity));
    // Rests advance the step too, which keeps later notes in place.
    step += len;
  }
  return out;
}

std::vector<float> Song::mixdown(const Mix& m) const {
  const size_t n = frames();
  // The kick's envelope, for ducking.
  std::vector<float> duck(n, 0.0f);
  for (double k : kicks_) {
    const size_t s = static_cast<size_t>(k * kRate);
    for (size_t i = 0; i < static_cast<size_t>(0.5 * kRate) && s + i < n; ++i) {
      const double t = i / kRate;
      const double e = std::min(1.0, t / 0.006) * std::exp(-t / 0.11);
      // Taking the maximum keeps the envelope at or below 1 when kicks overlap, so a duck amount
      // of up to 1 cannot turn a gain negative.
      duck[s + i] = std::max(duck[s + i], static_cast<float>(e));
    }
  }
  if (std::getenv("SOUNDGEN_LEVELS")) {
    auto level = [&](const Bus& b) {
      double sum = 0;
      for (size_t i = 0; i < n; ++i) sum += b.l[i] * b.l[i] + b.r[i] * b.r[i];
      // The small constant keeps the logarithm finite: a silent bus reads -120 dB.
      return 10 * std::log10(sum / (2 * n) + 1e-12);
    };
    std::fprintf(stderr, "drums %.1f bass %.1f chords %.1f lead %.1f fx %.1f dB\n", level(drums), level(bass),
                 level(chords), level(lead), level(fx));
  }
  Reverb room(m.roomSize, m.roomDamping);
  // Must come to at least one frame, because the loop reads index 0 at once.
  const size_t echo = static_cast<size_t>(m.echoSteps * stepLength() * kRate);
  std::vector<double> echoL(echo, 0.0), echoR(echo, 0.0);
  OnePole echoTone, dcL, dcR;
  echoTone.set(3500);
  dcL.set(20);
  dcR.set(20);
  std::vector<float> out(2 * n);
  size_t e = 0;
  for (size_t i = 0; i < n; ++i) {
    const double d = duck[i];
    const double gc = 1 - m.duckChords * d, gb = 1 - m.duckBass * d, gl = 1 - m.duckLead * d;
    const double l = drums.l[i] + gb * bass.l[i] + gc * chords.l[i] + gl * lead.l[i] + fx.l[i];
    const double r = drums.r[i] + gb * bass.r[i] + gc * chords.r[i] + gl * lead.r[i] + fx.r[i];
    // Sends.
    const double sendL = m.roomDrums * drums.l[i] + m.roomChords * gc * chords.l[i] + m.roomLead * lead.l[i] + m.roomFx * fx.l[i];
    const double sendR = m.roomDrums * drums.r[i] + m.roomChords * gc * chords.r[i] + m.roomLead * lead.r[i] + m.roomFx * fx.r[i];
    const double echoIn = m.echoLead * (lead.l[i] + lead.r[i]) * 0.5 + m.echoChords * (chords.l[i] + chords.r[i]) * 0.5;
    const double outEL = echoL[e], outER = echoR[e];
    // Echo input enters on the left only. The right line takes 0.9 of the left and returns 0.45 of
    // that, so repeats alternate sides and a round trip keeps about 0.4 before filtering.
    echoL[e] = echoIn + 0.45 * echoTone.low(outER);
    echoR[e] = 0.9 * outEL;
    if (++e == echo) e = 0;
    double rl, rr;
    room.run(sendL + 0.3 * outEL, sendR + 0.3 * outER, rl, rr);
    double L = l + outEL * 0.8 + rl * 1.4;
    double R = r + outER * 0.8 + rr * 1.4;
    L = dcL.high(L);
    R = dcR.high(R);
    out[2 * i] = static_cast<float>(L);
    out[2 * i + 1] = static_cast<float>(R);
  }
  // Gentle limiting: level up to a fixed loudness, round off the peaks, then trim to -1 dBFS.
  double sum = 0;
  for (float v : out) sum += static_cast<double>(v) * v;
  const double rms = std::sqrt(sum / out.size());
  // Silence keeps a drive of 1 and avoids a division by zero.
  const double drive = rms > 0 ? 0.2 / rms : 1;
  for (float& v : out) v = static_cast<float>(softClip(v * drive));
  const size_t end = static_cast<size_t>((bars_ * 4 * 60.0 / bpm_) * kRate);
  const size_t tail = std::min(n, end + static_cast<size_t>(2.5 * kRate));
  out.resize(2 * tail);
  const size_t fadeIn = static_cast<size_t>(m.fadeIn * kRate), fadeOut = static_cast<size_t>(m.fadeOut * kRate);
  for (size_t i = 0; i < tail; ++i) {
    double g = 1;
    if (i < fadeIn) g = static_cast<double>(i) / fadeIn;
    // Adding fadeOut to i, instead of subtracting it from tail, avoids unsigned wraparound when
    // the fade is longer than the track.
    if (i + fadeOut > tail) g *= static_cast<double>(tail - i) / fadeOut;
    out[2 * i] = static_cast<float>(out[2 * i] * g);
    out[2 * i + 1] = static_cast<float>(out[2 * i + 1] * g);
  }
  // Comes after the fades so that the peak is measured on what is actually returned.
  normalize(out, 0.89);
  return out;
}

}  // namespace soundgen
