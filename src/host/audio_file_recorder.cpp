#include "host/audio_file_recorder.h"

#include <algorithm>
#include <cctype>

namespace host {

std::optional<int> AudioFileRecorder::FormatFor(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".wav") {
    return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  }
  if (extension == ".flac") {
    return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  }
  if (extension == ".ogg") {
    return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  }
  return std::nullopt;
}

AudioFileRecorder::AudioFileRecorder(const std::filesystem::path& path, std::uint32_t rate)
    : pending_(path) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = 1;
  info.format = FormatFor(path).value_or(SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  file_ = sf_open(pending_.temp_path().c_str(), SFM_WRITE, &info);
  if (file_ == nullptr) {
    error_ = sf_strerror(nullptr);
  }
}

AudioFileRecorder::~AudioFileRecorder() {
  if (file_ != nullptr) {
    sf_close(file_);
  }
}

void AudioFileRecorder::HostAudio(std::span<const std::int16_t> samples) {
  if (file_ == nullptr || error_ || samples.empty()) {
    return;
  }
  const auto count = static_cast<sf_count_t>(samples.size());
  if (sf_write_short(file_, samples.data(), count) != count) {
    error_ = sf_strerror(file_);
  }
}

std::optional<std::string> AudioFileRecorder::Commit() {
  if (file_ != nullptr) {
    if (const int status = sf_close(file_); status != 0 && !error_) {
      error_ = sf_error_number(status);
    }
    file_ = nullptr;
  }
  return pending_.Finish(error_);
}

}  // namespace host
