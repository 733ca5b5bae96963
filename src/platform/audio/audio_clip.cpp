#include "platform/audio/audio_clip.h"

#include <cstring>
#include <fstream>

#include "platform/audio/audio_device.h"

namespace nm {

AudioClip::AudioClip(std::vector<int16_t> samples, int channels, int sampleRate, std::string name)
    : samples_(std::move(samples)), channels_(channels == 2 ? 2 : 1), sampleRate_(sampleRate), name_(std::move(name)) {
  if (samples_.size() % channels_) samples_.pop_back();
}

AudioClip::~AudioClip() {
  if (buffer_) AudioDevice::clipGone(buffer_, bufferDevice_);
}

std::shared_ptr<AudioClip> loadAudioClip(const std::string& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file + ": cannot open the sound file";
    return nullptr;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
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
