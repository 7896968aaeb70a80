// --audio FILE.flac or FILE.ogg: the run's audio stream as a mono FLAC (16-bit) or Ogg Vorbis
// file at the host rate, through libsndfile. WAV files are our own (wav_writer.h).
#pragma once

#include <sndfile.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/platform/byte_sink.h"
#include "host/recorders/recorder.h"
#include "host/recorders/tags.h"
#include "host/sound/audio_stream.h"

namespace host {

class AudioFileRecorder final : public Recorder, public HostAudioSink {
 public:
  // The libsndfile format for a file name, by its extension; nothing when it names neither.
  static std::optional<int> FormatFor(const std::filesystem::path& path);

  AudioFileRecorder(const std::filesystem::path& path, std::unique_ptr<ByteSink> sink,
                    std::uint32_t rate, const Tags& tags);
  ~AudioFileRecorder() override;
  AudioFileRecorder(const AudioFileRecorder&) = delete;
  AudioFileRecorder& operator=(const AudioFileRecorder&) = delete;

  void HostAudio(std::span<const std::int16_t> samples) override;
  std::optional<std::string> Finish(std::uint64_t end_ns) override;

 private:
  // libsndfile writes through these into the sink.
  static sf_count_t Length(void* self);
  static sf_count_t Seek(sf_count_t offset, int whence, void* self);
  static sf_count_t Read(void* bytes, sf_count_t count, void* self);
  static sf_count_t Write(const void* bytes, sf_count_t count, void* self);
  static sf_count_t Tell(void* self);

  std::filesystem::path path_;
  std::unique_ptr<ByteSink> sink_;
  std::uint64_t position_ = 0;  // where libsndfile writes next
  SNDFILE* file_ = nullptr;
  std::optional<std::string> error_;
};

}  // namespace host
