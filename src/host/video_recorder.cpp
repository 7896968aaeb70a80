#include "host/video_recorder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "host/picture.h"

extern char** environ;

namespace host {
namespace {

constexpr const char* kFfmpeg = "ffmpeg";
constexpr const char* kVgaFrameRate = "35043/500";  // 70.086 Hz

// Starts ffmpeg with `args`; its standard input is `input_fd` (or /dev/null for -1), its
// output goes nowhere. Gives its process id, or -1.
pid_t StartFfmpeg(const std::vector<std::string>& args, int input_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, input_fd, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);

  std::vector<std::string> argv_strings{kFfmpeg, "-hide_banner", "-loglevel", "error", "-y"};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_strings) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, kFfmpeg, &actions, &attributes, argv.data(), environ) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

bool Succeeded(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool FfmpegAvailable() {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "";
  while (!folders.empty()) {
    const std::size_t colon = folders.find(':');
    const std::filesystem::path candidate =
        std::filesystem::path(folders.substr(0, colon)) / kFfmpeg;
    if (::access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    folders = colon == std::string_view::npos ? "" : folders.substr(colon + 1);
  }
  return false;
}

VideoRecorder::VideoRecorder(const std::filesystem::path& path, int scale, std::uint32_t audio_rate)
    : output_(path),
      picture_(std::filesystem::path(output_.temp_path()).concat(".h264.mp4")),
      sound_path_(std::filesystem::path(output_.temp_path()).concat(".wav")),
      scale_(scale) {
  // A closed pipe must come back as an error from write, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  sound_ = std::make_unique<AudioFileRecorder>(sound_path_, audio_rate);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    Fail(std::strerror(errno));
    return;
  }
  const std::string size =
      fmt::format("{}x{}", scale * kCanvasUnitWidth, scale * kCanvasUnitHeight);
  encoder_ =
      StartFfmpeg({"-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", size, "-framerate",
                   kVgaFrameRate, "-i", "pipe:0", "-c:v", "libx264", "-preset", "veryfast",
                   "-pix_fmt", "yuv420p", "-f", "mp4", picture_.temp_path().string()},
                  fds[0]);
  ::close(fds[0]);
  pipe_ = fds[1];
  if (encoder_ < 0) {
    Fail("ffmpeg could not be started");
  }
}

VideoRecorder::~VideoRecorder() {
  if (pipe_ >= 0) {
    ::close(pipe_);
  }
  if (encoder_ > 0) {
    Succeeded(encoder_);
  }
  std::filesystem::remove(sound_path_);
}

void VideoRecorder::Fail(std::string reason) {
  if (!error_) {
    error_ = std::move(reason);
  }
}

void VideoRecorder::FrameStarted(const machine::Frame& frame) {
  if (error_ || pipe_ < 0) {
    return;
  }
  const Picture picture = ScaleToCanvas(ComposePicture(frame), scale_);
  const std::uint8_t* bytes = picture.rgb.data();
  std::size_t left = picture.rgb.size();
  while (left > 0) {
    const ssize_t written = ::write(pipe_, bytes, left);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      Fail("ffmpeg stopped taking frames");
      return;
    }
    bytes += written;
    left -= static_cast<std::size_t>(written);
  }
}

void VideoRecorder::HostAudio(std::span<const std::int16_t> samples) {
  sound_->HostAudio(samples);
}

std::optional<std::string> VideoRecorder::Finish() {
  ::close(pipe_);
  pipe_ = -1;
  const bool encoded = encoder_ > 0 && Succeeded(encoder_);
  encoder_ = -1;
  if (!encoded) {
    Fail("ffmpeg could not encode the picture");
  }
  if (const auto error = sound_->Commit()) {
    Fail("the sound: " + *error);
  }
  if (!error_) {
    const pid_t muxer = StartFfmpeg(
        {"-i", picture_.temp_path().string(), "-i", sound_path_.string(), "-map", "0:v", "-map",
         "1:a", "-c:v", "copy", "-c:a", "aac", "-f", "mp4", output_.temp_path().string()},
        -1);
    if (muxer < 0 || !Succeeded(muxer)) {
      Fail("ffmpeg could not put picture and sound together");
    }
  }
  std::filesystem::remove(sound_path_);
  picture_.Discard();
  return output_.Finish(error_);
}

}  // namespace host
