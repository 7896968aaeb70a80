#include "host/recordings.h"

#include <fmt/format.h>

#include "host/version.h"

namespace host {

Recordings::Recordings(const RecordingOptions& options, machine::EmulatedPc& pc)
    : audio_path_(options.audio), vgm_path_(options.vgm), dro_path_(options.dro) {
  if (options.audio) {
    stream_ = std::make_unique<AudioStream>(options.rate);
    pc.AddAudioObserver(*stream_);
    audio_ = std::make_unique<AudioFileRecorder>(*options.audio, options.rate);
    stream_->AddSink(*audio_);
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
    report(*audio_path_, audio_->Commit());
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
