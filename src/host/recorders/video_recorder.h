// --video FILE: the run as an MP4, H.264 picture at the VGA's 70.086 frames a second and AAC
// sound from the run's audio stream, made by the ffmpeg program.
//
// ffmpeg takes the canvas frames as raw RGB through a pipe. The sound goes to a temporary WAV
// beside the output; when the run ends a second ffmpeg puts picture and sound together, both
// starting at power-on.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/platform/child_process.h"
#include "host/platform/pending_file.h"
#include "host/recorders/file_canvas.h"
#include "host/recorders/recorder.h"
#include "host/recorders/wav_writer.h"
#include "machine/frame.h"

namespace host {

inline constexpr std::string_view kVideoEncoder = "ffmpeg";

class VideoRecorder final : public Recorder, public machine::FrameObserver, public HostAudioSink {
 public:
  VideoRecorder(const std::filesystem::path& path, const RecorderContext& context);
  ~VideoRecorder() override;
  VideoRecorder(const VideoRecorder&) = delete;
  VideoRecorder& operator=(const VideoRecorder&) = delete;

  void FrameStarted(const machine::Frame& frame) override;
  void HostAudio(std::span<const std::int16_t> samples) override;
  std::optional<std::string> Finish(std::uint64_t end_ns) override;

 private:
  void Fail(std::string reason);

  std::filesystem::path path_;
  PendingFile output_;
  PendingFile picture_;  // the H.264 stream alone
  std::filesystem::path sound_path_;
  std::unique_ptr<WavWriter> sound_;
  FileCanvas canvas_;
  std::unique_ptr<ChildProcess> encoder_;
  std::optional<std::string> error_;
};

}  // namespace host
