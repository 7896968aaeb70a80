#include "host/recorders/audio_file_recorder.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace host {

std::optional<int> AudioFileRecorder::FormatFor(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".flac") {
    return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  }
  if (extension == ".ogg") {
    return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  }
  return std::nullopt;
}

sf_count_t AudioFileRecorder::Length(void* self) {
  return static_cast<sf_count_t>(static_cast<AudioFileRecorder*>(self)->sink_->size());
}

sf_count_t AudioFileRecorder::Seek(sf_count_t offset, int whence, void* self) {
  auto& recorder = *static_cast<AudioFileRecorder*>(self);
  const auto size = static_cast<sf_count_t>(recorder.sink_->size());
  sf_count_t to = offset;
  if (whence == SEEK_CUR) {
    to += static_cast<sf_count_t>(recorder.position_);
  } else if (whence == SEEK_END) {
    to += size;
  }
  // The sink writes only over what it holds or at its end.
  recorder.position_ = static_cast<std::uint64_t>(std::clamp<sf_count_t>(to, 0, size));
  return static_cast<sf_count_t>(recorder.position_);
}

sf_count_t AudioFileRecorder::Read(void*, sf_count_t, void*) {
  return 0;  // written only
}

sf_count_t AudioFileRecorder::Write(const void* bytes, sf_count_t count, void* self) {
  auto& recorder = *static_cast<AudioFileRecorder*>(self);
  recorder.sink_->WriteAt(recorder.position_,
                          {static_cast<const char*>(bytes), static_cast<std::size_t>(count)});
  recorder.position_ += static_cast<std::uint64_t>(count);
  return count;
}

sf_count_t AudioFileRecorder::Tell(void* self) {
  return static_cast<sf_count_t>(static_cast<AudioFileRecorder*>(self)->position_);
}

AudioFileRecorder::AudioFileRecorder(const std::filesystem::path& path,
                                     std::unique_ptr<ByteSink> sink, std::uint32_t rate,
                                     const Tags& tags)
    : path_(path), sink_(std::move(sink)) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = 1;
  info.format = FormatFor(path).value_or(SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
  file_ = sf_open_virtual(&io, SFM_WRITE, &info, this);
  if (file_ == nullptr) {
    error_ = sf_strerror(nullptr);
    return;
  }
  // FLAC's and Vorbis's comments, set before the first samples.
  sf_set_string(file_, SF_STR_TITLE, tags.title.c_str());
  sf_set_string(file_, SF_STR_ARTIST, tags.author.c_str());
  sf_set_string(file_, SF_STR_SOFTWARE, tags.software.c_str());
  sf_set_string(file_, SF_STR_DATE, tags.date.c_str());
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

std::optional<std::string> AudioFileRecorder::Finish(std::uint64_t) {
  if (file_ != nullptr) {
    if (const int status = sf_close(file_); status != 0 && !error_) {
      error_ = sf_error_number(status);
    }
    file_ = nullptr;
  }
  if (error_) {
    sink_.reset();  // dropped: nothing under its name
    return fmt::format("cannot write {}: {}", path_.string(), *error_);
  }
  return CommitFile(*sink_, path_);
}

}  // namespace host
