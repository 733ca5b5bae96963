// Reading clips: the WAV encodings and Ogg Vorbis, and one clear message for each bad file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/audio/audio_clip.h"
#include "platform/audio/register_audio.h"
#include "platform/data/asset.h"

namespace nm {
namespace {

// A WAV file in memory. `body` holds the encoded samples.
std::vector<uint8_t> wavBytes(uint16_t format, int channels, int rate, int bits, const std::vector<uint8_t>& body,
                              bool extensible = false, bool junkChunk = false) {
  // The parts are appended in file order, and the channel, rate and bit values go in unchecked, so
  // a test can also ask for a header the decoder must refuse.
  std::vector<uint8_t> b;
  auto put = [&](const void* p, size_t n) { b.insert(b.end(), (const uint8_t*)p, (const uint8_t*)p + n); };
  // Copies the integer's own bytes, which matches WAV's little-endian fields only on a
  // little-endian host.
  auto u32 = [&](uint32_t v) { put(&v, 4); };
  auto u16 = [&](uint16_t v) { put(&v, 2); };
  put("RIFF", 4);
  u32(0);  // fixed below
  put("WAVE", 4);
  // A chunk the decoder has no use for sits before the format. Its size says 3 but it fills 4
  // bytes, so a reader that skips by the bare size lands one byte early and misses "fmt ".
  if (junkChunk) {
    put("LIST", 4);
    u32(3);
    put("abc\0", 4);  // odd size, padded
  }
  put("fmt ", 4);
  // The extensible form adds 24 bytes to the plain 16: the 2-byte length below and the 22 bytes it
  // announces (2 + 4 + 2 + 14).
  u32(extensible ? 40 : 16);
  // The extensible tag hides the real encoding, which then follows as the first two bytes of the
  // 16-byte subformat.
  u16(extensible ? 0xFFFE : format);
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * channels * bits / 8));
  u16(static_cast<uint16_t>(channels * bits / 8));
  u16(static_cast<uint16_t>(bits));
  if (extensible) {
    u16(22);
    u16(static_cast<uint16_t>(bits));
    u32(0);
    u16(format);
    // The length is given outright because the string holds zero bytes that would end it early.
    put("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  }
  put("data", 4);
  u32(static_cast<uint32_t>(body.size()));
  put(body.data(), body.size());
  // The RIFF size leaves out its own 8-byte header: a plain file with a 4-byte body is 48 bytes
  // long and stores 40.
  const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
  std::memcpy(&b[4], &riff, 4);
  return b;
}

// Two frames, full-scale positive then half-scale negative, in each encoding.
struct Encoding {
  const char* name;
  uint16_t format;
  int bits;
  std::vector<uint8_t> body;  // mono: +1.0 (or max), -0.5
  bool extensible;
};

// Each mono case also carries the junk chunk, so skipping unknown chunks is tested with every
// encoding; the stereo file at the end goes without it.
TEST(AudioClip, DecodesEveryWavEncoding) {
  auto f32 = [](float a, float b) {
    std::vector<uint8_t> v(8);
    std::memcpy(&v[0], &a, 4);
    std::memcpy(&v[4], &b, 4);
    return v;
  };
  auto f64 = [](double a, double b) {
    std::vector<uint8_t> v(16);
    std::memcpy(&v[0], &a, 8);
    std::memcpy(&v[8], &b, 8);
    return v;
  };
  // 8-bit WAV samples are unsigned around 128, so 64 is -0.5; the wider integers are signed and
  // little-endian, so 0x00, 0xc0 is -16384.
  const Encoding cases[] = {
      {"8-bit", 1, 8, {255, 64}, false},
      {"16-bit", 1, 16, {0xff, 0x7f, 0x00, 0xc0}, false},
      {"24-bit", 1, 24, {0x00, 0xff, 0x7f, 0x00, 0x00, 0xc0}, false},
      {"32-bit", 1, 32, {0x00, 0x00, 0xff, 0x7f, 0x00, 0x00, 0x00, 0xc0}, false},
      {"float", 3, 32, f32(1.0f, -0.5f), false},
      {"double", 3, 64, f64(1.0, -0.5), false},
      {"16-bit extensible", 1, 16, {0xff, 0x7f, 0x00, 0xc0}, true},
  };
  for (const Encoding& e : cases) {
    SCOPED_TRACE(e.name);
    std::string error;
    auto clip = decodeWav(wavBytes(e.format, 1, 22050, e.bits, e.body, e.extensible, true), "x.wav", error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->sampleRate(), 22050);
    ASSERT_EQ(clip->frames(), 2);
    // The wide tolerance is for 8 bits, where the top value is 127 steps of 256, or 32512, which
    // is 255 short of full scale.
    EXPECT_NEAR(clip->samples()[0], 32767, 256);
    EXPECT_NEAR(clip->samples()[1], -16384, 2);
  }
  std::string error;
  // Eight bytes are four 16-bit samples but two stereo frames, and the length must count frames.
  auto stereo = decodeWav(wavBytes(1, 2, 44100, 16, {1, 0, 2, 0, 3, 0, 4, 0}), "s.wav", error);
  ASSERT_TRUE(stereo) << error;
  EXPECT_EQ(stereo->channels(), 2);
  EXPECT_EQ(stereo->frames(), 2);
  EXPECT_DOUBLE_EQ(stereo->length(), 2.0 / 44100);
}

TEST(AudioClip, BadWavFilesAreNamedWithTheProblem) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* problem;
  };
  std::vector<uint8_t> truncated = wavBytes(1, 1, 44100, 16, {1, 0, 2, 0});
  // Twelve bytes of RIFF header and eight of chunk header leave 10 of the 16 format bytes, and a
  // chunk cut short must count as absent.
  truncated.resize(30);  // inside the format chunk
  std::vector<uint8_t> noData = wavBytes(1, 1, 44100, 16, {});
  // With an empty body the last 8 bytes are the data chunk's header. Removing them gives "no data
  // chunk", while the "no samples" case keeps the header and has nothing after it.
  noData.resize(noData.size() - 8);
  const std::vector<Case> cases = {
      {"garbage", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}, "not a WAV file"},
      {"truncated", truncated, "no format chunk"},
      {"no data", noData, "no data chunk"},
      {"ADPCM", wavBytes(2, 1, 44100, 4, {1, 2, 3, 4}), "unsupported WAV encoding 2"},
      {"six channels", wavBytes(1, 6, 44100, 16, std::vector<uint8_t>(24)), "6 channels"},
      {"12-bit", wavBytes(1, 1, 44100, 12, {1, 2, 3, 4}), "12 bits"},
      {"no samples", wavBytes(1, 1, 44100, 16, {}), "no samples"},
      {"zero rate", wavBytes(1, 1, 0, 16, {1, 2}), "sample rate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    // The name passed in is only a label for the message; the bytes come from memory.
    EXPECT_FALSE(decodeWav(c.bytes, "Sounds/bad.wav", error));
    EXPECT_NE(error.find("Sounds/bad.wav"), std::string::npos) << error;
    EXPECT_NE(error.find(c.problem), std::string::npos) << error;
  }
}

TEST(AudioClip, DecodesOggVorbis) {
  struct Case {
    const char* file;
    int channels, rate;
    double seconds;
  };
  const Case cases[] = {{"audio/tone.ogg", 1, 22050, 0.25}, {"audio/stereo.ogg", 2, 44100, 0.1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string error;
    auto clip = loadAudioClip(std::string(NEARMISS_TEST_FIXTURES) + "/" + c.file, error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->sampleRate(), c.rate);
    EXPECT_NEAR(clip->length(), c.seconds, 0.005);
    int peak = 0;
    for (int16_t s : clip->samples()) peak = std::max(peak, std::abs(int(s)));
    // The peak is taken over all channels together, and the margin allows for Vorbis being lossy.
    EXPECT_NEAR(peak / 32767.0, 0.5, 0.05);
  }
}

TEST(AudioClip, BrokenOggAndMissingFilesAreNamed) {
  const std::string dir = (std::filesystem::temp_directory_path() / "nearmiss_clip_test").string();
  std::filesystem::create_directories(dir);
  const std::string broken = dir + "/broken.ogg";
  {
    std::ifstream in(std::string(NEARMISS_TEST_FIXTURES) + "/audio/tone.ogg", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.resize(200);  // the headers cut short
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before it is loaded.
    std::ofstream(broken, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const std::string text = dir + "/notes.wav";
  // The extension fits but the content does not, which must read differently from a file that
  // cannot be opened.
  std::ofstream(text) << "not a sound";
  struct Case {
    std::string file, problem;
  };
  const Case cases[] = {{broken, "not a readable Ogg Vorbis file"},
                        {text, "not a sound file"},
                        {dir + "/missing.wav", "cannot open"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string error;
    EXPECT_FALSE(loadAudioClip(c.file, error));
    EXPECT_NE(error.find(c.file), std::string::npos) << error;
    EXPECT_NE(error.find(c.problem), std::string::npos) << error;
  }
  std::filesystem::remove_all(dir);
}

TEST(AudioClip, ContentNamesClipsByResourcePath) {
  registerAudioTypes();
  const std::string dir = (std::filesystem::temp_directory_path() / "nearmiss_clip_content").string();
  std::filesystem::create_directories(dir + "/Sounds");
  const auto bytes = wavBytes(1, 1, 44100, 16, {1, 0, 2, 0});
  std::ofstream(dir + "/Sounds/beep.wav", std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
  std::ofstream(dir + "/Sounds/bad.wav") << "garbage";
  Resources::setContentDir(dir);
  std::string error;
  auto clip = Resources::load<AudioClip>("Sounds/beep", error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->frames(), 2);
  // Compares pointers, so a second decode with equal samples would fail.
  EXPECT_EQ(Resources::load<AudioClip>("Sounds/beep", error), clip) << "clips are shared";
  EXPECT_FALSE(Resources::load<AudioClip>("Sounds/bad", error));
  // The same error string serves every load, so this passes only if the failed load wrote its own
  // message.
  EXPECT_NE(error.find("bad.wav"), std::string::npos) << error;
  EXPECT_FALSE(Resources::load<AudioClip>("Sounds/none", error));
  // No file matches here, so the message has to give the resource path as it was asked for.
  EXPECT_NE(error.find("Sounds/none"), std::string::npos) << error;
  // Drops the cached clips so that later loads in this process do not get them after the folder is
  // gone.
  Resources::clearCache();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace nm
