// --video FILE: the run as an MP4, H.264 picture at the VGA's 70.086 frames a second and AAC
// sound from the run's audio stream, made by the ffmpeg program.
//
// ffmpeg is started with an argument vector (no shell) and takes the canvas frames as raw RGB
// through a pipe, in its own process group so that a Ctrl-C meant for fmnoise leaves it to
// finish the file. The sound goes to a temporary WAV beside the output; when the run ends a
// second ffmpeg puts picture and sound together, both starting at power-on.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/audio_file_recorder.h"
#include "host/audio_stream.h"
#include "host/pending_file.h"
#include "machine/frame.h"

namespace host {

// Whether the ffmpeg program can be found on PATH.
bool FfmpegAvailable();

class VideoRecorder final : public machine::FrameObserver, public HostAudioSink {
 public:
  VideoRecorder(const std::filesystem::path& path, int scale, std::uint32_t audio_rate);
  ~VideoRecorder();
  VideoRecorder(const VideoRecorder&) = delete;
  VideoRecorder& operator=(const VideoRecorder&) = delete;

  void FrameStarted(const machine::Frame& frame) override;
  void HostAudio(std::span<const std::int16_t> samples) override;
  // Completes the file; gives the reason when it cannot be made.
  std::optional<std::string> Finish();

 private:
  void Fail(std::string reason);

  PendingFile output_;
  PendingFile picture_;  // the H.264 stream alone
  std::filesystem::path sound_path_;
  std::unique_ptr<AudioFileRecorder> sound_;
  int scale_;
  pid_t encoder_ = -1;
  int pipe_ = -1;
  std::optional<std::string> error_;
};

}  // namespace host
