// --audio FILE.wav: the run's audio stream as a mono 16-bit PCM WAV file at the host rate.
//
// The header keeps room for its own growth: a JUNK chunk of 28 bytes stands before the format
// chunk, where a ds64 chunk goes should the data outgrow the 4 GiB that RIFF's 32-bit sizes can
// count (12.4 hours at 48 kHz). Such a file is then rewritten in place as RF64 (EBU Tech 3306),
// which readers of long recordings know; every other file stays a plain RIFF WAVE. A WAV that
// streams (to standard output, for a player on the other end of a pipe) cannot go back to its
// header: its sizes are 0xFFFFFFFF, "as long as it goes on", as players of streams take it.
//
//   0 "RIFF" size "WAVE"  12 "JUNK" 28 (zeros)  48 "fmt " 16 PCM, 1 channel, rate, 16 bits
//   72 "LIST" size "INFO" with INAM (title), IART (author), ISFT (software), ICRD (date)
//   then "data" size, and the samples, little-endian
//   RF64: "RF64" 0xFFFFFFFF "WAVE" "ds64" 28 (RIFF size, data size, sample count: 64 bits each;
//   no table) ... "data" 0xFFFFFFFF
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/platform/byte_sink.h"
#include "host/recorders/recorder.h"
#include "host/recorders/tags.h"
#include "host/sound/audio_stream.h"

namespace host {

class WavWriter final : public Recorder, public HostAudioSink {
 public:
  WavWriter(const std::filesystem::path& path, std::unique_ptr<ByteSink> sink, std::uint32_t rate,
            const Tags& tags);

  void HostAudio(std::span<const std::int16_t> samples) override;
  // The header's sizes, RF64 when the data outgrew RIFF.
  std::optional<std::string> Finish(std::uint64_t end_ns) override;

 private:
  std::filesystem::path path_;
  std::unique_ptr<ByteSink> file_;
  std::uint64_t header_bytes_ = 0;  // up to the samples
  std::uint64_t samples_ = 0;
  std::string bytes_;  // one block of samples on its way to the sink
};

}  // namespace host
