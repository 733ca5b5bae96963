#pragma once
// A headless engine with an audio system on the loopback device, a tap on what it mixes, and
// clips made in code.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/register_audio.h"
#include "platform/core/engine.h"

namespace nm::test {

// A mono (or stereo) sine tone at 44.1 kHz. `amplitude` in 0..1.
inline std::shared_ptr<AudioClip> toneClip(double seconds, double hz = 440, double amplitude = 0.5,
                                           int channels = 1, int rate = 44100) {
  const auto frames = static_cast<size_t>(std::lround(seconds * rate));
  std::vector<int16_t> s(frames * channels);
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      s[i * channels + c] = static_cast<int16_t>(std::lround(amplitude * 32767 * std::sin(2 * M_PI * hz * i / rate)));
  return std::make_shared<AudioClip>(std::move(s), channels, rate, "tone");
}

// A constant level: its mix shows exactly when the clip sounds.
inline std::shared_ptr<AudioClip> flatClip(int64_t frames, double level = 0.5) {
  std::vector<int16_t> s(static_cast<size_t>(frames), static_cast<int16_t>(std::lround(level * 32767)));
  return std::make_shared<AudioClip>(std::move(s), 1, 44100, "flat");
}

class AudioWorld : public ::testing::Test {
 protected:
  void SetUp() override { make({}); }

  void make(AudioSettings settings) {
    engine.reset();
    mixed.clear();
    engine = std::make_unique<Engine>();
    settings.headless = true;
    audio = &addAudioSystem(*engine, settings);
    audio->device().setTap([this](const float* p, int frames) {
      mixed.insert(mixed.end(), p, p + 2 * static_cast<size_t>(frames));
    });
  }

  // A source on a new object at `position`, not yet playing.
  AudioSource& source(std::shared_ptr<AudioClip> clip, Vec3 position = Vec3(0), bool spatial = false) {
    GameObject* o = engine->createObject("Source");
    o->setPosition(position);
    AudioSource& s = o->addComponent<AudioSource>();
    s.spatial = spatial;
    s.clip = Asset<AudioClip>{"test/clip", std::move(clip)};
    return s;
  }

  GameObject& camera(Vec3 position = Vec3(0), Vec3 angles = Vec3(0)) {
    GameObject* c = engine->createObject("Camera");
    c->setTag("MainCamera");
    c->setPosition(position);
    c->setEulerAngles(angles);
    return *c;
  }

  void frames(int n, double dt = 1.0 / 60.0) {
    for (int i = 0; i < n; ++i) engine->frame(dt);
  }

  // Frames run until `s` stops playing (at most `limit`).
  int framesUntilStopped(AudioSource& s, double dt, int limit = 100000) {
    int n = 0;
    while (s.isPlaying() && n < limit) {
      engine->frame(dt);
      ++n;
    }
    return n;
  }

  // Index of the last mixed frame louder than `floor` on either channel, or -1.
  int64_t lastSounding(double floor = 1e-3) const {
    for (int64_t i = static_cast<int64_t>(mixed.size() / 2) - 1; i >= 0; --i)
      if (std::fabs(mixed[2 * i]) > floor || std::fabs(mixed[2 * i + 1]) > floor) return i;
    return -1;
  }

  // Root mean square of one channel (0 left, 1 right) over the mixed frames [from, to).
  double rms(int channel, size_t from = 0, size_t to = SIZE_MAX) const {
    to = std::min(to, mixed.size() / 2);
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += mixed[2 * i + channel] * mixed[2 * i + channel];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
  }

  std::unique_ptr<Engine> engine;
  AudioSystem* audio = nullptr;
  std::vector<float> mixed;
};

}  // namespace nm::test
