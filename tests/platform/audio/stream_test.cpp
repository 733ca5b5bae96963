// Streamed clips (long music): the device decodes them a few blocks ahead, and what it mixes is
// exactly what the whole clip in one buffer gives, across block edges, loop seams and pitch.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "audio_fixture.h"

namespace nm::test {
namespace {

// A sawtooth with a period that never lines up with a block: a sample out of place shows.
std::shared_ptr<AudioClip> sawClip(double seconds, int channels) {
  const auto frames = static_cast<size_t>(seconds * 44100);
  std::vector<int16_t> s(frames * channels);
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) s[i * channels + c] = static_cast<int16_t>(((i * (7 + c)) % 997) * 30 - 15000);
  return std::make_shared<AudioClip>(std::move(s), channels, 44100, "saw");
}

constexpr float kOneStep = 1.0f / 32768;  // one step of a 16-bit sample

struct Played {
  std::vector<float> mixed;
  int stoppedAt = -1;             // the frame whose end found the source stopped
  std::vector<double> times;      // source time after every 10th frame
};

class StreamWorld : public AudioWorld {
 protected:
  // A headless run that nobody hears: no capture, no tap, the lowest mixing rate.
  void makeUnheard() {
    AudioSettings settings;
    settings.unheard = true;
    settings.mixRate = AudioSettings::kUnheardMixRate;
    make(settings);
    audio->device().setTap(nullptr);
  }

  Played play(std::shared_ptr<AudioClip> clip, bool loop, float pitch, int frameCount, bool heard = true) {
    if (heard)
      make({});
    else
      makeUnheard();
    AudioSource& s = source(std::move(clip));
    s.loop = loop;
    s.pitch = pitch;
    s.play();
    Played r;
    for (int i = 0; i < frameCount; ++i) {
      engine->frame(1.0 / 60);
      if (i % 10 == 0) r.times.push_back(s.time());
      if (r.stoppedAt < 0 && !s.isPlaying()) r.stoppedAt = i;
    }
    r.mixed = mixed;
    return r;
  }

  // `within`: an Ogg stream goes to the mixer as the decoder's floats, the whole clip as the
  // decoder's 16-bit samples, so they differ by the 16-bit rounding.
  // `drift`: the clock runs at the exact pitch, the library at its own fixed-point step, so
  // their places part by up to this share of the time played.
  void expectSame(const Played& whole, const Played& streamed, float within = 1e-6f, double drift = 0) {
    ASSERT_EQ(whole.mixed.size(), streamed.mixed.size());
    size_t firstDiff = whole.mixed.size();
    for (size_t i = 0; i < whole.mixed.size(); ++i)
      if (std::fabs(whole.mixed[i] - streamed.mixed[i]) > within) {
        firstDiff = i;
        break;
      }
    EXPECT_EQ(firstDiff, whole.mixed.size()) << "the mixes part at frame " << firstDiff / 2;
    EXPECT_EQ(whole.stoppedAt, streamed.stoppedAt);
    ASSERT_EQ(whole.times.size(), streamed.times.size());
    for (size_t i = 0; i < whole.times.size(); ++i) EXPECT_NEAR(whole.times[i], streamed.times[i], 1.5 / 44100 + drift * whole.times[i]) << i;
  }
};

TEST_F(StreamWorld, StreamedClipMixesExactlyAsTheWholeClip) {
  struct Case {
    const char* what;
    double seconds;
    int channels;
    bool loop;
    float pitch;
    int frames;
  } cases[] = {
      {"plays out and stops", 1.3, 2, false, 1.0f, 120},
      {"loops across block edges", 0.4, 1, true, 1.0f, 150},
      {"loops faster than it plays", 0.3, 2, true, 2.7f, 90},
      {"plays slower", 0.9, 1, false, 0.6f, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto whole = sawClip(c.seconds, c.channels);
    whole->setStreamed(false);
    auto streamed = sawClip(c.seconds, c.channels);
    streamed->setStreamed(true);
    const Played a = play(whole, c.loop, c.pitch, c.frames);
    const Played b = play(streamed, c.loop, c.pitch, c.frames);
    EXPECT_GT(rms(0), 0.05) << "the clip was heard";
    expectSame(a, b);
    if (!c.loop) {
      EXPECT_GE(a.stoppedAt, 0) << "the clip ended within the run";
    }
    // Played for nobody, the stream keeps the same time on the clock, and ends or goes round
    // when it would.
    Played unheard = play(streamed, c.loop, c.pitch, c.frames, false);
    unheard.mixed = a.mixed;
    expectSame(a, unheard, 1e-6f, 1e-3);
  }
}

// Played for nobody, a stream is neither decoded nor mixed; a device with a tap is heard. (A tap
// set once the stream plays sees the mix of the rest, without it.)
TEST_F(StreamWorld, AStreamNobodyHearsIsNeitherDecodedNorMixed) {
  struct Case {
    const char* what;
    bool unheard, tapFromStart;
    bool mixed;
  } cases[] = {
      {"heard", false, false, true},
      {"unheard", true, false, false},
      {"unheard, but tapped from the start", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioSettings settings;
    settings.unheard = c.unheard;
    make(settings);
    double loudest = 0;
    auto tap = [&](const float* p, int n) {
      for (int i = 0; i < 2 * n; ++i) loudest = std::max(loudest, double(std::fabs(p[i])));
    };
    audio->device().setTap(nullptr);
    if (c.tapFromStart) audio->device().setTap(tap);
    auto clip = sawClip(1.0, 2);
    clip->setStreamed(true);
    AudioSource& s = source(clip);
    s.play();
    frames(1);
    audio->device().setTap(tap);
    frames(29);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.5, 0.001);
    EXPECT_EQ(audio->device().framesMixed(), 44100 / 2) << "the mixer runs either way";
    EXPECT_EQ(loudest > 0.1, c.mixed) << loudest;
    frames(40);
    EXPECT_FALSE(s.isPlaying()) << "it ends with its clip";
  }
  // A clip that cannot be read fails to play unheard as heard.
  makeUnheard();
  auto gone = AudioClip::oggOnDisk("/nonexistent/nearmiss.ogg", 44100 * 20, 2, 44100);
  AudioSource& s = source(gone);
  s.play();
  frames(3);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(audio->activeVoices(), 0);
}

TEST_F(StreamWorld, LongClipsStreamOnTheirOwn) {
  EXPECT_FALSE(sawClip(5, 1)->streamed()) << "an effect of a few seconds goes whole";
  EXPECT_TRUE(sawClip(15, 2)->streamed());
}

// An Ogg clip kept as its file decodes as it plays, to the very samples of the decoded file.
TEST_F(StreamWorld, OggKeptEncodedPlaysItsDecodedSamples) {
  std::ifstream in(std::string(NEARMISS_TEST_FIXTURES) + "/audio/stereo.ogg", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  auto decoded = decodeOgg(bytes, "stereo.ogg", error);
  ASSERT_TRUE(decoded) << error;
  ASSERT_FALSE(decoded->streamed()) << "a short file is decoded whole";
  auto encoded = std::make_shared<AudioClip>(bytes, decoded->frames(), decoded->channels(), decoded->sampleRate(),
                                             "stereo.ogg");
  EXPECT_TRUE(encoded->streamed());
  EXPECT_TRUE(encoded->samples().empty());
  EXPECT_EQ(encoded->memoryBytes(), bytes.size());

  // Read through, then again after a rewind: the decoded samples both times.
  auto reader = encoded->openReader();
  ASSERT_TRUE(reader);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    std::vector<int16_t> all, piece(1000 * 2);
    while (int n = reader->read(piece.data(), 1000)) all.insert(all.end(), piece.begin(), piece.begin() + n * 2);
    EXPECT_EQ(all, decoded->samples());
    reader->rewind();
    // As floats: the same samples before their rounding to 16 bits.
    std::vector<float> asFloats(decoded->samples().size() + 64);
    const int n = reader->readFloat(asFloats.data(), static_cast<int>(asFloats.size() / 2));
    ASSERT_EQ(static_cast<size_t>(n) * 2, decoded->samples().size());
    for (size_t i = 0; i < decoded->samples().size(); ++i)
      ASSERT_NEAR(asFloats[i] * 32768.0f, decoded->samples()[i], 0.5f + 1e-3f) << i;
    reader->rewind();
  }

  expectSame(play(decoded, true, 1.0f, 40), play(encoded, true, 1.0f, 40), kOneStep);
}

// A long Ogg file stays on disk and is read as it plays; once it is gone, playing it does nothing.
TEST_F(StreamWorld, OggOnDiskPlaysItsFileAndOutlivesItsRemoval) {
  const std::string file = (std::filesystem::temp_directory_path() / "nearmiss_stream_test.ogg").string();
  std::filesystem::copy_file(std::string(NEARMISS_TEST_FIXTURES) + "/audio/stereo.ogg", file,
                             std::filesystem::copy_options::overwrite_existing);
  std::string error;
  auto decoded = loadAudioClip(file, error);
  ASSERT_TRUE(decoded) << error;
  auto onDisk = AudioClip::oggOnDisk(file, decoded->frames(), decoded->channels(), decoded->sampleRate());
  EXPECT_TRUE(onDisk->streamed());
  EXPECT_EQ(onDisk->memoryBytes(), 0u);
  expectSame(play(decoded, true, 1.0f, 30), play(onDisk, true, 1.0f, 30), kOneStep);
  // The decoder in one block of memory, or (too small a block) as it goes: the same samples.
  for (size_t arena : {size_t(0), size_t(16), size_t(1) << 20}) {
    SCOPED_TRACE(arena);
    auto reader = openOggFileReader(file, arena);
    ASSERT_TRUE(reader);
    std::vector<int16_t> all(decoded->samples().size() + 64);
    const int n = reader->read(all.data(), static_cast<int>(all.size() / 2));
    all.resize(static_cast<size_t>(n) * 2);
    EXPECT_EQ(all, decoded->samples());
  }

  std::filesystem::remove(file);
  make({});
  AudioSource& s = source(onDisk);
  s.play();
  frames(5);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(audio->activeVoices(), 0);
}

// Refilling must not undo what the game asked: a paused stream holds, a stopped one stays quiet;
// and the same on the clock, for nobody.
TEST_F(StreamWorld, StreamedClipPausesResumesAndStaysStopped) {
  for (bool heard : {true, false}) {
  SCOPED_TRACE(heard ? "heard" : "unheard");
  if (heard)
    make({});
  else
    makeUnheard();
  auto clip = sawClip(2.0, 2);
  clip->setStreamed(true);
  AudioSource& s = source(clip);
  s.loop = true;
  s.play();
  frames(60);
  const double at = s.time();
  EXPECT_NEAR(at, 1.0, 0.02);
  s.pause();
  frames(60);
  EXPECT_TRUE(s.isPaused());
  EXPECT_DOUBLE_EQ(s.time(), at) << "a paused stream moved on";
  s.unPause();
  frames(90);  // past the clip's end: the loop goes round
  EXPECT_TRUE(s.isPlaying());
  EXPECT_NEAR(s.time(), at + 1.5 - 2.0, 0.02);
  s.stop();
  const size_t stoppedAt = mixed.size();
  frames(60);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(audio->activeVoices(), 0);
  double loudest = 0;
  for (size_t i = stoppedAt; i < mixed.size(); ++i) loudest = std::max(loudest, double(std::fabs(mixed[i])));
  EXPECT_EQ(loudest, 0.0) << "a stopped stream was refilled and went on";
  s.play();
  frames(3);
  EXPECT_TRUE(s.isPlaying());
  EXPECT_NEAR(s.time(), 0.05, 0.01) << "play starts the stream from its start";
  }
}

}  // namespace
}  // namespace nm::test
