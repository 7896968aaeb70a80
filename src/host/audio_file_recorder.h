// --audio FILE: the run's audio stream as a mono sound file at the host rate, through
// libsndfile, in the format its extension names: .wav (16-bit PCM), .flac, .ogg (Vorbis).
#pragma once

#include <sndfile.h>

#include <filesystem>
#include <optional>
#include <string>

#include "host/audio_stream.h"
#include "host/pending_file.h"

namespace host {

class AudioFileRecorder final : public HostAudioSink {
 public:
  // The libsndfile format for a file name, by its extension; nothing when it names none.
  static std::optional<int> FormatFor(const std::filesystem::path& path);

  AudioFileRecorder(const std::filesystem::path& path, std::uint32_t rate);
  ~AudioFileRecorder();
  AudioFileRecorder(const AudioFileRecorder&) = delete;
  AudioFileRecorder& operator=(const AudioFileRecorder&) = delete;

  void HostAudio(std::span<const std::int16_t> samples) override;
  // Closes the file and renames it into place; gives the reason when it cannot be written.
  std::optional<std::string> Commit();

 private:
  PendingFile pending_;
  SNDFILE* file_ = nullptr;
  std::optional<std::string> error_;
};

}  // namespace host
