// The files a run records: audio, VGM, DRO, the machine trace, screenshots, frames and video,
// each fed from the emulated PC as it runs and finalized however the run ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "host/audio_file_recorder.h"
#include "host/audio_stream.h"
#include "host/dro_writer.h"
#include "host/output_file.h"
#include "host/picture.h"
#include "host/screenshots.h"
#include "host/trace_writer.h"
#include "host/vgm_writer.h"
#include "host/video_recorder.h"
#include "machine/emulated_pc.h"

namespace host {

struct RecordingOptions {
  std::uint32_t rate = 48'000;  // the host audio rate
  bool audio_device = false;    // an audio device takes the stream too
  std::optional<std::filesystem::path> audio;
  std::optional<std::filesystem::path> vgm;
  std::optional<std::filesystem::path> dro;
  std::optional<std::filesystem::path> trace;
  std::vector<ScreenshotRequest> screenshots;
  std::optional<std::filesystem::path> frames;  // a folder
  std::optional<std::filesystem::path> video;
  int scale = kDefaultFileScale;  // the picture files' canvas: scale x 320x240
};

class Recordings {
 public:
  Recordings(const RecordingOptions& options, machine::EmulatedPc& pc);

  // Completes every file for a run that ended at end_ns; reports each that could not be
  // written on standard error and gives false if there was one.
  bool Finish(std::uint64_t end_ns);

  // The run's one audio stream, when anything carries sound.
  AudioStream* audio_stream() { return stream_.get(); }

 private:
  std::unique_ptr<AudioStream> stream_;
  std::unique_ptr<AudioFileRecorder> audio_;
  std::unique_ptr<VgmWriter> vgm_;
  std::unique_ptr<DroWriter> dro_;
  std::unique_ptr<OutputFile> trace_file_;
  std::unique_ptr<TraceWriter> trace_;
  std::unique_ptr<Screenshots> screenshots_;
  std::unique_ptr<VideoRecorder> video_;
  std::optional<std::filesystem::path> audio_path_, vgm_path_, dro_path_, video_path_;
};

}  // namespace host
