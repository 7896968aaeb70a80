#include "host/recordings.h"

#include <fmt/format.h>

#include "host/version.h"

namespace host {

Recordings::Recordings(const RecordingOptions& options, machine::EmulatedPc& pc)
    : audio_path_(options.audio),
      vgm_path_(options.vgm),
      dro_path_(options.dro),
      video_path_(options.video) {
  if (options.audio || options.video || options.audio_device) {
    stream_ = std::make_unique<AudioStream>(options.rate);
    pc.AddAudioObserver(*stream_);
  }
  if (options.audio) {
    audio_ = std::make_unique<AudioFileRecorder>(*options.audio, options.rate);
    stream_->AddSink(*audio_);
  }
  if (options.video) {
    video_ = std::make_unique<VideoRecorder>(*options.video, options.scale, options.rate);
    stream_->AddSink(*video_);
    pc.AddFrameObserver(*video_);
  }
  if (!options.screenshots.empty() || options.frames) {
    screenshots_ =
        std::make_unique<Screenshots>(options.screenshots, options.frames, options.scale);
    pc.AddFrameObserver(*screenshots_);
    pc.AddObserver(*screenshots_);
  }
  if (options.vgm) {
    vgm_ = std::make_unique<VgmWriter>(*options.vgm, std::string(kVersionText));
    pc.AddFmWriteObserver(*vgm_);
  }
  if (options.dro) {
    dro_ = std::make_unique<DroWriter>(*options.dro);
    pc.AddFmWriteObserver(*dro_);
  }
  if (options.trace) {
    trace_file_ = std::make_unique<OutputFile>(*options.trace);
    trace_ = std::make_unique<TraceWriter>(*trace_file_);
    pc.AddObserver(*trace_);
  }
}

bool Recordings::Finish(std::uint64_t end_ns) {
  bool all_written = true;
  const auto report = [&all_written](const std::filesystem::path& path,
                                     const std::optional<std::string>& error) {
    if (error) {
      fmt::print(stderr, "fmnoise: cannot write {}: {}\n", path.string(), *error);
      all_written = false;
    }
  };
  if (stream_) {
    stream_->Finish(end_ns);
  }
  if (audio_) {
    report(*audio_path_, audio_->Commit());
  }
  if (video_) {
    report(*video_path_, video_->Finish());
  }
  if (screenshots_ && !screenshots_->Finish()) {
    all_written = false;
  }
  if (vgm_) {
    report(*vgm_path_, vgm_->Finish(end_ns));
  }
  if (dro_) {
    report(*dro_path_, dro_->Finish(end_ns));
  }
  if (trace_) {
    trace_->Flush();
    report(trace_file_->path(), trace_file_->Commit());
  }
  return all_written;
}

}  // namespace host
