/*
 * Encodes interleaved floats to an Ogg Vorbis file through libvorbis and libogg. Samples go to the
 * encoder in blocks, which come back as packets, are gathered into pages and written out. The
 * three header packets must precede the audio, and a zero-length write must follow the last frame
 * so that the encoder releases what it still holds.
 */
#include "ogg.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace soundgen {

namespace {

constexpr int kRate = 44100;
constexpr int kSerial = 0x6e6d;  // fixed, so that a build writes the same bytes every time
constexpr int kBlock = 4096;     // frames handed to the encoder at a time

struct Encoder {
  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  // Set once the dsp, block and stream are initialised; an early return before that must not clear
  // them.
  bool dspReady = false;
  Encoder() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  // Tears down in reverse order of setup; the info goes last because the dsp state refers to it.
  ~Encoder() {
    if (dspReady) {
      ogg_stream_clear(&stream);
      vorbis_block_clear(&block);
      vorbis_dsp_clear(&dsp);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
};

bool writePage(std::FILE* f, const ogg_page& page) {
  return std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), f) == static_cast<size_t>(page.header_len) &&
         std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), f) == static_cast<size_t>(page.body_len);
}

}  // namespace

bool writeOgg(const std::string& path, const std::vector<float>& interleaved, int channels, float quality) {
  if (channels < 1 || channels > 2) return false;
  Encoder e;
  if (vorbis_encode_init_vbr(&e.info, channels, kRate, quality) != 0) return false;
  vorbis_comment_add_tag(&e.comment, "ENCODER", "nearmiss soundgen");
  vorbis_analysis_init(&e.dsp, &e.info);
  vorbis_block_init(&e.dsp, &e.block);
  ogg_stream_init(&e.stream, kSerial);
  e.dspReady = true;

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f) return false;
  // After a failed write, encoding runs on but no more pages are written, and the result stays
  // false.
  bool ok = true;
  ogg_packet header, commentHeader, codeHeader;
  // The flush after these packets ends their page, so audio starts on a fresh one as the format
  // requires.
  vorbis_analysis_headerout(&e.dsp, &e.comment, &header, &commentHeader, &codeHeader);
  ogg_stream_packetin(&e.stream, &header);
  ogg_stream_packetin(&e.stream, &commentHeader);
  ogg_stream_packetin(&e.stream, &codeHeader);
  ogg_page page;
  while (ogg_stream_flush(&e.stream, &page) != 0) ok = ok && writePage(f.get(), page);

  const size_t frames = interleaved.size() / static_cast<size_t>(channels);
  size_t done = 0;
  bool ended = false;
  while (!ended) {
    // Reaches 0 once all frames are handed over, or at once for empty input, which still gets its
    // headers and end mark.
    const size_t n = std::min<size_t>(kBlock, frames - done);
    if (n == 0) {
      vorbis_analysis_wrote(&e.dsp, 0);  // the end of the stream
    } else {
      float** buffer = vorbis_analysis_buffer(&e.dsp, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
          buffer[c][i] = std::clamp(interleaved[(done + i) * static_cast<size_t>(channels) + static_cast<size_t>(c)], -1.0f, 1.0f);
      vorbis_analysis_wrote(&e.dsp, static_cast<int>(n));
      done += n;
    }
    // One write may yield no block or several, so each level is drained before more samples go in.
    while (vorbis_analysis_blockout(&e.dsp, &e.block) == 1) {
      vorbis_analysis(&e.block, nullptr);
      vorbis_bitrate_addblock(&e.block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&e.dsp, &packet) == 1) {
        ogg_stream_packetin(&e.stream, &packet);
        while (ogg_stream_pageout(&e.stream, &page) != 0) {
          ok = ok && writePage(f.get(), page);
          if (ogg_page_eos(&page)) ended = true;
        }
      }
    }
    // Stops the loop even if no finished page carried the end mark; the flush below writes what is
    // left.
    if (n == 0) ended = true;
  }
  while (ogg_stream_flush(&e.stream, &page) != 0) ok = ok && writePage(f.get(), page);
  return ok;
}

}  // namespace soundgen
