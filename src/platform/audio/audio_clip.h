#pragma once
// A sound: 16-bit PCM, mono or stereo, at its own sample rate. Mono clips can be placed in the
// world; stereo clips always play as they are (music). Clips are shared resources
// (nm::Asset<AudioClip>), loaded from ".wav" (PCM 8/16/24/32-bit, float) or ".ogg" (Vorbis).
//
// Short clips (effects) are held decoded and reach the device whole, as one buffer. Long ones
// (music) stream: the device decodes a few blocks ahead of what plays and reuses them, so a
// clip costs its file's size (Ogg) or its samples once (WAV), never its samples twice.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nm {

// Reads a clip's samples from its start, a piece at a time, whatever form the clip is kept in.
// The clip must outlive its reader.
class ClipReader {
 public:
  virtual ~ClipReader() = default;
  // Up to `frames` sample frames into `out` (interleaved by channel); answers how many were read,
  // 0 at the end of the clip.
  virtual int read(int16_t* out, int frames) = 0;
  // The same as floats in [-1, 1], as the mixer takes them.
  virtual int readFloat(float* out, int frames) = 0;
  // Back to the first frame.
  virtual void rewind() = 0;
};

class AudioClip {
 public:
  // Clips of more decoded bytes than this stream as they play.
  static constexpr size_t kStreamAboveBytes = size_t(1) << 20;

  // `samples` interleaved by channel; `channels` is 1 or 2. Streams when longer than
  // kStreamAboveBytes.
  AudioClip(std::vector<int16_t> samples, int channels, int sampleRate, std::string name = {});
  // A clip kept as its Ogg Vorbis file (checked by the caller) of `frames` sample frames, decoded
  // as it plays; it always streams.
  AudioClip(std::vector<uint8_t> ogg, int64_t frames, int channels, int sampleRate, std::string name);
  // The same, with the file left on disk at `file` and read as the clip plays: a clip that is not
  // playing then costs nothing.
  // `decoderBytes`, when known, is what one decoder of the file needs: a stream then takes its
  // memory in one block.
  static std::shared_ptr<AudioClip> oggOnDisk(std::string file, int64_t frames, int channels, int sampleRate,
                                              size_t decoderBytes = 0);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int sampleRate() const { return sampleRate_; }
  // Sample frames (one sample per channel each).
  int64_t frames() const { return encoded() ? encodedFrames_ : static_cast<int64_t>(samples_.size()) / channels_; }
  // Length in seconds at pitch 1.
  double length() const { return static_cast<double>(frames()) / sampleRate_; }
  // The decoded samples; empty for a clip kept encoded (read it through openReader()).
  const std::vector<int16_t>& samples() const { return samples_; }
  // Whether the device streams it rather than taking it whole.
  bool streamed() const { return streamed_; }
  // Streaming a decoded clip is a choice (the device then holds a few blocks of it, not a copy);
  // an encoded clip always streams.
  void setStreamed(bool streamed) { streamed_ = streamed || encoded(); }
  // Bytes the clip itself holds (its samples, or its encoded file when that is in memory).
  size_t memoryBytes() const { return samples_.size() * sizeof(int16_t) + encoded_.size(); }
  // Answers nullptr when the clip's file can no longer be read.
  std::unique_ptr<ClipReader> openReader() const;

 private:
  friend class AudioDevice;
  std::vector<int16_t> samples_;
  bool encoded() const { return !encoded_.empty() || !file_.empty(); }
  std::vector<uint8_t> encoded_;  // the Ogg Vorbis file of a clip kept encoded in memory
  std::string file_;              // or where it lies on disk
  size_t decoderBytes_ = 0;
  int64_t encodedFrames_ = 0;
  bool streamed_ = false;
  int channels_;
  int sampleRate_;
  std::string name_;
  // The device buffer made from this clip, valid while `bufferDevice_` is the open device's serial.
  mutable uint32_t buffer_ = 0;
  mutable uint64_t bufferDevice_ = 0;
};

// Reads a clip from a file, by its content (RIFF/WAVE or Ogg Vorbis), whatever its extension.
// Answers nullptr with `error` naming the file and the problem.
std::shared_ptr<AudioClip> loadAudioClip(const std::string& file, std::string& error);

// Decoders over bytes in memory; `where` names the source in messages.
std::shared_ptr<AudioClip> decodeWav(const std::vector<uint8_t>& bytes, const std::string& where, std::string& error);
// Ogg files whose samples would take more than AudioClip::kStreamAboveBytes stay encoded.
std::shared_ptr<AudioClip> decodeOgg(const std::vector<uint8_t>& bytes, const std::string& where, std::string& error);
// A long Ogg Vorbis file (as decodeOgg would keep encoded) as a clip left on disk, found from its
// headers and last page alone; nullptr when the file is short or unreadable (read it whole then).
std::shared_ptr<AudioClip> longOggOnDisk(const std::string& file);
// A reader over an Ogg Vorbis file in memory (which must outlive it) or on disk; nullptr when
// unreadable.
std::unique_ptr<ClipReader> openOggReader(const std::vector<uint8_t>& bytes);
std::unique_ptr<ClipReader> openOggFileReader(const std::string& file, size_t arenaBytes = 0);

}  // namespace nm
