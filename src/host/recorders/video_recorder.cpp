#include "host/recorders/video_recorder.h"

#include <fmt/format.h>

#include <vector>

#include "host/picture/picture.h"

namespace host {
namespace {

constexpr const char* kVgaFrameRate = "35043/500";  // 70.086 Hz

// ffmpeg quietly, overwriting the temporary names it is given.
std::unique_ptr<ChildProcess> StartFfmpeg(const std::vector<std::string>& args, bool with_input) {
  std::vector<std::string> all{"-hide_banner", "-loglevel", "error", "-y"};
  all.insert(all.end(), args.begin(), args.end());
  return std::make_unique<ChildProcess>(std::string(kVideoEncoder), all, with_input);
}

void RemoveQuietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

VideoRecorder::VideoRecorder(const std::filesystem::path& path, const RecorderContext& context)
    : path_(path),
      output_(path),
      picture_(std::filesystem::path(output_.temp_path()).concat(".h264.mp4")),
      sound_path_(std::filesystem::path(output_.temp_path()).concat(".wav")),
      canvas_(context) {
  sound_ = std::make_unique<WavWriter>(sound_path_, context.open(sound_path_), context.rate);
  const std::string size = fmt::format("{}x{}", canvas_.width(), canvas_.height());
  encoder_ =
      StartFfmpeg({"-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", size, "-framerate",
                   kVgaFrameRate, "-i", "pipe:0", "-c:v", "libx264", "-preset", "veryfast",
                   "-pix_fmt", "yuv420p", "-f", "mp4", picture_.temp_path().string()},
                  /*with_input=*/true);
  if (!encoder_->started()) {
    Fail("ffmpeg could not be started");
  }
  context.taps.Listen(static_cast<machine::FrameObserver&>(*this));
  context.taps.Listen(static_cast<HostAudioSink&>(*this));
}

VideoRecorder::~VideoRecorder() {
  encoder_.reset();
  sound_.reset();
  RemoveQuietly(sound_path_);
}

void VideoRecorder::Fail(std::string reason) {
  if (!error_) {
    error_ = std::move(reason);
  }
}

void VideoRecorder::FrameStarted(const machine::Frame& frame) {
  if (error_) {
    return;
  }
  const Picture picture = canvas_.Of(frame, frame.time_ns);
  if (!encoder_->Write(picture.rgb)) {
    Fail("ffmpeg stopped taking frames");
  }
}

void VideoRecorder::HostAudio(std::span<const std::int16_t> samples) {
  sound_->HostAudio(samples);
}

std::optional<std::string> VideoRecorder::Finish(std::uint64_t) {
  if (!encoder_->Wait()) {
    Fail("ffmpeg could not encode the picture");
  }
  if (const auto error = sound_->Finish(0)) {
    Fail(*error);
  }
  if (!error_) {
    const auto muxer = StartFfmpeg(
        {"-i", picture_.temp_path().string(), "-i", sound_path_.string(), "-map", "0:v", "-map",
         "1:a", "-c:v", "copy", "-c:a", "aac", "-f", "mp4", output_.temp_path().string()},
        /*with_input=*/false);
    if (!muxer->Wait()) {
      Fail("ffmpeg could not put picture and sound together");
    }
  }
  RemoveQuietly(sound_path_);
  picture_.Discard();
  if (const auto error = output_.Finish(error_)) {
    return fmt::format("cannot write {}: {}", path_.string(), *error);
  }
  return std::nullopt;
}

}  // namespace host
