// --video FILE: the run as an MP4, H.264 picture at the VGA's 70.086 frames a second and AAC
// sound from the run's audio stream, made by the ffmpeg program.
//
// ffmpeg takes the canvas frames as raw RGB through a pipe and writes the picture to a scratch
// file beside the output; the sound goes to a scratch WAV; when the run ends a second ffmpeg
// puts picture and sound together, both starting at power-on. The help page is held at the end,
// over silence (held_end.h). Every name ffmpeg is given is a
// file's ("file:" and the whole path), so that no name can read to it as an option or a
// protocol.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/platform/child_process.h"
#include "host/platform/file_sink.h"
#include "host/platform/pending_file.h"
#include "host/recorders/file_canvas.h"
#include "host/recorders/held_end.h"
#include "host/recorders/recorder.h"
#include "host/recorders/wav_writer.h"
#include "machine/frame.h"

namespace host {

inline constexpr std::string_view kVideoEncoder = "ffmpeg";
inline constexpr std::string_view kVideoEncoderPackage = "ffmpeg";  // Debian's, of that name

class VideoRecorder final : public Recorder, public machine::FrameObserver, public HostAudioSink {
 public:
  VideoRecorder(const std::filesystem::path& path, const RecorderContext& context);
  ~VideoRecorder() override;
  VideoRecorder(const VideoRecorder&) = delete;
  VideoRecorder& operator=(const VideoRecorder&) = delete;

  void FrameStarted(const machine::Frame& frame) override;
  void KeyWaitBegan(const machine::Frame& screen) override { end_.KeyWaitBegan(screen); }
  void HostAudio(std::span<const std::int16_t> samples) override;
  std::optional<std::string> Finish(std::uint64_t end_ns) override;

 private:
  void Fail(std::string reason);
  void Encode(const machine::Frame& frame);

  std::filesystem::path path_;
  PendingFile output_;
  PendingFile picture_;               // the H.264 stream alone, a scratch file
  std::filesystem::path sound_path_;  // the sound's scratch file
  std::unique_ptr<WavWriter> sound_;
  FileCanvas canvas_;
  std::unique_ptr<ChildProcess> encoder_;
  std::optional<std::string> error_;
  HeldEnd end_;
  std::uint32_t rate_;
};

}  // namespace host
