/*
 * Keeps a sound as decoded samples, as Ogg bytes in memory or as an Ogg file on disk, and opens a
 * reader suited to that form. loadAudioClip chooses the decoder by the file's first four bytes,
 * trying the on-disk form first for Ogg. A clip that was given a device buffer reports its end to
 * AudioDevice.
 */
#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "platform/audio/audio_device.h"

namespace nm {

// Any channel count other than 2 is taken as mono.
AudioClip::AudioClip(std::vector<int16_t> samples, int channels, int sampleRate, std::string name)
    : samples_(std::move(samples)), channels_(channels == 2 ? 2 : 1), sampleRate_(sampleRate), name_(std::move(name)) {
  // Drops a stereo clip's unpaired last sample so that the data is whole frames; with at most two
  // channels, one pop is enough.
  if (samples_.size() % channels_) samples_.pop_back();
  // The limit is 1048576 bytes, or 262144 stereo frames: about 5.9 seconds at 44100 Hz. A clip of
  // exactly that size is not streamed.
  streamed_ = samples_.size() * sizeof(int16_t) > kStreamAboveBytes;
}

AudioClip::AudioClip(std::vector<uint8_t> ogg, int64_t frames, int channels, int sampleRate, std::string name)
    : encoded_(std::move(ogg)),
      encodedFrames_(frames),
      streamed_(true),
      channels_(channels == 2 ? 2 : 1),
      sampleRate_(sampleRate),
      name_(std::move(name)) {}

namespace {

// Refers to the clip's samples without copying them. `at_` counts samples, not frames: at 6 of 10
// stereo samples, (10 - 6) / 2 = 2 frames are left.
class PcmReader final : public ClipReader {
 public:
  PcmReader(const std::vector<int16_t>& samples, int channels) : samples_(samples), channels_(channels) {}
  int read(int16_t* out, int frames) override {
    const size_t left = (samples_.size() - at_) / static_cast<size_t>(channels_);
    const size_t n = std::min(left, static_cast<size_t>(std::max(frames, 0)));
    std::copy_n(samples_.data() + at_, n * channels_, out);
    at_ += n * channels_;
    return static_cast<int>(n);
  }
  int readFloat(float* out, int frames) override {
    const size_t left = (samples_.size() - at_) / static_cast<size_t>(channels_);
    const size_t n = std::min(left, static_cast<size_t>(std::max(frames, 0)));
    // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just under 1.
    for (size_t i = 0; i < n * channels_; ++i) out[i] = static_cast<float>(samples_[at_ + i]) * (1.0f / 32768.0f);
    at_ += n * channels_;
    return static_cast<int>(n);
  }
  void rewind() override { at_ = 0; }

 private:
  const std::vector<int16_t>& samples_;
  int channels_;
  size_t at_ = 0;
};

}  // namespace

std::shared_ptr<AudioClip> AudioClip::oggOnDisk(std::string file, int64_t frames, int channels, int sampleRate,
                                                size_t decoderBytes) {
  auto clip = std::make_shared<AudioClip>(std::vector<uint8_t>{}, frames, channels, sampleRate, file);
  // Moved after the constructor has copied it as the name. Until this is set, the clip has no
  // bytes and no file and would not count as encoded.
  clip->file_ = std::move(file);
  clip->decoderBytes_ = decoderBytes;
  return clip;
}

std::unique_ptr<ClipReader> AudioClip::openReader() const {
  if (!file_.empty()) return openOggFileReader(file_, decoderBytes_);
  if (!encoded_.empty()) return openOggReader(encoded_);
  return std::make_unique<PcmReader>(samples_, channels_);
}

AudioClip::~AudioClip() {
  // A zero buffer means none was made. The serial goes along because a buffer id has no meaning on
  // another device.
  if (buffer_) AudioDevice::clipGone(buffer_, bufferDevice_);
}

std::shared_ptr<AudioClip> loadAudioClip(const std::string& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file + ": cannot open the sound file";
    return nullptr;
  }
  // Long music stays on disk: its headers and length are all that is read now.
  char magic[4] = {};
  // A null answer is no error: the file is then read whole below.
  if (in.read(magic, 4) && std::memcmp(magic, "OggS", 4) == 0)
    if (auto clip = longOggOnDisk(file)) return clip;
  in.clear();  // a file shorter than the magic is refused below, by its content
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  // tellg answers -1 on failure, which must not become a huge size.
  std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    error = file + ": cannot read the sound file";
    return nullptr;
  }
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) return decodeOgg(bytes, file, error);
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) return decodeWav(bytes, file, error);
  error = file + ": not a sound file (expected WAV or Ogg Vorbis)";
  return nullptr;
}

}  // namespace nm
