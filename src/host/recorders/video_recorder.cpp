#include "host/recorders/video_recorder.h"

#include <fmt/format.h>

#include <vector>

#include "host/picture/picture.h"
#include "host/platform/messages.h"
#include "host/platform/signals.h"

namespace host {
namespace {

constexpr const char* kVgaFrameRate = "35043/500";  // 70.086 Hz

// ffmpeg quietly, overwriting the temporary names it is given.
std::unique_ptr<ChildProcess> StartFfmpeg(const std::vector<std::string>& args, bool with_input) {
  std::vector<std::string> all{"-hide_banner", "-loglevel", "error", "-y"};
  all.insert(all.end(), args.begin(), args.end());
  return std::make_unique<ChildProcess>(std::string(kVideoEncoder), all, with_input);
}

// What went wrong, with ffmpeg's own last words if it said any.
std::string FfmpegFailure(std::string_view what, const ChildProcess& ffmpeg) {
  const std::string words = ffmpeg.last_words();
  return words.empty() ? fmt::format("ffmpeg {}", what)
                       : fmt::format("ffmpeg {} ({})", what, Quoted(words));
}

// The name of a file as ffmpeg must be told it: nothing in it is an option or a protocol.
std::string FileName(const std::filesystem::path& path) {
  std::error_code error;
  return "file:" + std::filesystem::absolute(path, error).string();
}

}  // namespace

VideoRecorder::VideoRecorder(const std::filesystem::path& path, const RecorderContext& context)
    : path_(path),
      output_(path),
      picture_(std::filesystem::path(path).concat(".h264.mp4"), PendingFile::Role::Scratch),
      canvas_(context),
      rate_(context.rate) {
  // ffmpeg writes both files by their names.
  output_.CloseStream();
  picture_.CloseStream();
  auto sound = std::make_unique<FileSink>(std::filesystem::path(path).concat(".wav"),
                                          PendingFile::Role::Scratch);
  sound_path_ = sound->temp_path();
  sound_ = std::make_unique<WavWriter>(path, std::move(sound), context.rate, context.tags);
  if (const auto& error = output_.open_error() ? output_.open_error() : picture_.open_error()) {
    Fail(*error);
  } else {
    const std::string size = fmt::format("{}x{}", canvas_.width(), canvas_.height());
    encoder_ =
        StartFfmpeg({"-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", size, "-framerate",
                     kVgaFrameRate, "-i", "pipe:0", "-c:v", "libx264", "-preset", "veryfast",
                     "-pix_fmt", "yuv420p", "-f", "mp4", FileName(picture_.temp_path())},
                    /*with_input=*/true);
    if (!encoder_->started()) {
      Fail("ffmpeg could not be started");
    }
  }
  context.taps.Listen(static_cast<machine::FrameObserver&>(*this));
  context.taps.Listen(static_cast<HostAudioSink&>(*this));
}

VideoRecorder::~VideoRecorder() = default;

void VideoRecorder::Fail(std::string reason) {
  if (!error_) {
    error_ = std::move(reason);
  }
}

void VideoRecorder::FrameStarted(const machine::Frame& frame) {
  end_.FrameShown(frame);
  Encode(frame);
}

void VideoRecorder::Encode(const machine::Frame& frame) {
  if (error_ || !encoder_) {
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
  end_.Play([this](const machine::Frame& frame) { Encode(frame); });
  const std::vector<std::int16_t> silence(machine::SampleAt(end_.duration_ns(), rate_), 0);
  sound_->HostAudio(silence);
  if (encoder_ && !encoder_->Wait()) {
    Fail(FinishAtOnce() ? "interrupted while the picture was encoded"
                        : FfmpegFailure("could not encode the picture", *encoder_));
  }
  if (const auto error = sound_->Finish(0)) {
    Fail(*error);
  }
  if (!error_) {
    const auto muxer = StartFfmpeg(
        {"-i", FileName(picture_.temp_path()), "-i", FileName(sound_path_), "-map", "0:v", "-map",
         "1:a", "-c:v", "copy", "-c:a", "aac", "-f", "mp4", FileName(output_.temp_path())},
        /*with_input=*/false);
    if (!muxer->Wait()) {
      Fail(FinishAtOnce() ? "interrupted while picture and sound were put together"
                          : FfmpegFailure("could not put picture and sound together", *muxer));
    }
  }
  sound_.reset();  // the scratch files go
  picture_.Discard();
  if (const auto error = output_.Finish(error_)) {
    return fmt::format("cannot write {}: {}", path_.string(), *error);
  }
  return std::nullopt;
}

}  // namespace host
