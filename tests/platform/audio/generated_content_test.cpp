// The sounds and music that the build generates: readable by the game, in range, loops seamless.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace nm {
namespace {

// Sounds are PCM, music is Ogg Vorbis.
std::shared_ptr<AudioClip> generated(const std::string& path, const char* extension = ".wav") {
  std::string error;
  auto clip = loadAudioClip(std::string(NEARMISS_GENERATED_CONTENT) + "/" + path + extension, error);
  EXPECT_TRUE(clip) << error;
  return clip;
}

// Every sample of a clip, whether it is held decoded or streams from its file.
std::vector<int16_t> samplesOf(const AudioClip& c) {
  if (!c.streamed()) return c.samples();
  std::vector<int16_t> all(static_cast<size_t>(c.frames()) * c.channels());
  auto reader = c.openReader();
  EXPECT_TRUE(reader);
  int64_t got = 0;
  while (reader && got < c.frames()) {
    const int n = reader->read(all.data() + got * c.channels(), static_cast<int>(std::min<int64_t>(c.frames() - got, 4096)));
    if (n == 0) break;
    got += n;
  }
  EXPECT_EQ(got, c.frames()) << "the stream ends where its length says";
  return all;
}

double peak(const AudioClip& c) {
  int m = 0;
  for (int16_t s : samplesOf(c)) m = std::max(m, std::abs(int(s)));
  return m / 32767.0;
}

TEST(GeneratedContent, SoundEffectsAreMonoAndUnclipped) {
  const char* sounds[] = {"crash1", "crash2", "crash3", "crash4", "engineLoop", "skid", "siren", "click", "reward"};
  for (const char* name : sounds) {
    SCOPED_TRACE(name);
    auto clip = generated(std::string("Sounds/") + name);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels(), 1) << "3D sounds must be mono";
    EXPECT_EQ(clip->sampleRate(), 44100);
    EXPECT_GT(peak(*clip), 0.3) << "too quiet";
    EXPECT_LT(peak(*clip), 0.95) << "clipped";
  }
}

TEST(GeneratedContent, CrashSoundsDiffer) {
  std::vector<std::shared_ptr<AudioClip>> crashes;
  for (int i = 1; i <= 4; ++i) crashes.push_back(generated("Sounds/crash" + std::to_string(i)));
  for (size_t a = 0; a < crashes.size(); ++a)
    for (size_t b = a + 1; b < crashes.size(); ++b) {
      ASSERT_TRUE(crashes[a] && crashes[b]);
      // Normalised correlation over the common length.
      const auto& x = crashes[a]->samples();
      const auto& y = crashes[b]->samples();
      const size_t n = std::min(x.size(), y.size());
      double xy = 0, xx = 0, yy = 0;
      for (size_t i = 0; i < n; ++i) {
        xy += double(x[i]) * y[i];
        xx += double(x[i]) * x[i];
        yy += double(y[i]) * y[i];
      }
      EXPECT_LT(std::fabs(xy) / std::sqrt(xx * yy), 0.5) << "crash" << a + 1 << " and crash" << b + 1;
    }
}

TEST(GeneratedContent, LoopsRunOnFromTheirEndIntoTheirStart) {
  for (const char* name : {"engineLoop", "skid", "siren"}) {
    SCOPED_TRACE(name);
    auto clip = generated(std::string("Sounds/") + name);
    ASSERT_TRUE(clip);
    const auto& s = clip->samples();
    // The step across the seam is no larger than the signal's ordinary steps; and the slope on
    // either side agrees, so there is no kink either.
    std::vector<int> steps;
    for (size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
    std::sort(steps.begin(), steps.end());
    const int typical = steps[steps.size() * 99 / 100];
    const int seam = std::abs(s.front() - s.back());
    EXPECT_LE(seam, typical);
    const int slopeBefore = s[s.size() - 1] - s[s.size() - 2];
    const int slopeAcross = s[0] - s[s.size() - 1];
    EXPECT_LE(std::abs(slopeAcross - slopeBefore), typical);
  }
}

TEST(GeneratedContent, MusicTracksAreStereoAndBetweenOneAndTwoMinutes) {
  for (const char* name : {"nightDrive", "redline", "sunsetCruise"}) {
    SCOPED_TRACE(name);
    auto clip = generated(std::string("Music/") + name, ".ogg");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->sampleRate(), 44100);
    EXPECT_GE(clip->length(), 60.0);
    EXPECT_LE(clip->length(), 120.0);
    EXPECT_LT(peak(*clip), 0.95) << "clipped";
    EXPECT_GT(peak(*clip), 0.5);
    // Long enough to stream from its file, which stays on disk until it plays.
    EXPECT_TRUE(clip->streamed());
    EXPECT_EQ(clip->memoryBytes(), 0u);
    // Truly stereo: the sides differ.
    const std::vector<int16_t> samples = samplesOf(*clip);
    double diff = 0;
    for (size_t i = 0; i + 1 < samples.size(); i += 2) diff += std::fabs(double(samples[i]) - samples[i + 1]);
    EXPECT_GT(diff / (samples.size() / 2) / 32767.0, 0.005);
  }
}

}  // namespace
}  // namespace nm
