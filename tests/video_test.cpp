// Picture sequences: every frame as PNG, and the run as an MP4 through ffmpeg.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "register_file_readers.h"
#include "run_binary.h"

namespace {

using testing_support::ReadFile;
using testing_support::RunFmnoise;

TEST(Video, IsH264AndAacAt70086FramesASecondAsLongAsTheRunAndItsHelpPage) {
  const auto folder = testing_support::TestFolder("video");
  const auto video = folder / "run.mp4";
  const auto vgm = folder / "run.vgm";
  const auto run = RunFmnoise({"--headless", "--seconds", "20", "--scale", "1", "--video",
                               video.string(), "--vgm", vgm.string()},
                              folder);
  ASSERT_EQ(run.status, 0) << run.err;
  const double run_s = testing_support::ReadVgm(ReadFile(vgm)).value().total_samples / 44100.0;

  const std::string streams = testing_support::CommandOutput(
      "ffprobe -v error -show_entries stream=codec_name,r_frame_rate,"
      "duration -of csv=p=0 '" +
      video.string() + "'");
  double video_s = 0;
  double audio_s = 0;
  char codec[32];
  char rate[32];
  double duration = 0;
  for (std::size_t at = 0; at < streams.size();) {
    const std::size_t end = streams.find('\n', at);
    const std::string line = streams.substr(at, end - at);
    if (std::sscanf(line.c_str(), "%31[^,],%31[^,],%lf", codec, rate, &duration) == 3) {
      if (std::string(codec) == "h264") {
        EXPECT_STREQ(rate, "35043/500");
        video_s = duration;
      } else {
        EXPECT_STREQ(codec, "aac");
        audio_s = duration;
      }
    }
    at = end == std::string::npos ? streams.size() : end + 1;
  }
  // The run, then its help page held for 210 frames.
  const double frame_s = 1 / 70.086;
  const double held_s = 210 * frame_s;
  EXPECT_NEAR(video_s, run_s + held_s, frame_s) << streams;
  EXPECT_NEAR(audio_s, run_s + held_s, frame_s) << streams;

  // The ground at 0.2 s, in the first flash's lit phase, and at 3 s, after it.
  const auto ground_at = [&](const char* time) {
    const std::string frame = testing_support::CommandOutput(
        std::string("ffmpeg -v error -ss ") + time + " -i '" + video.string() +
        "' -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
    EXPECT_EQ(frame.size(), 320u * 240 * 3);
    const std::size_t pixel = (220 * 320 + 100) * 3;
    return frame.size() > pixel ? static_cast<unsigned char>(frame[pixel + 1]) : 0;
  };
  EXPECT_NEAR(ground_at("0.2"), 113, 8);
  EXPECT_NEAR(ground_at("3"), 57, 8);
  EXPECT_EQ(ground_at(std::to_string(run_s + 1).c_str()), 0);  // the help page: black there
  std::filesystem::remove_all(folder);
}

// Without ffmpeg the run does not begin: one line names the package that brings it, and none of
// the run's files is made.
TEST(Video, WithoutTheEncoderTheLineNamesItsPackageAndNothingIsWritten) {
  const auto folder = testing_support::TestFolder("no-encoder");
  std::filesystem::create_directory(folder / "empty");
  const pid_t pid = testing_support::StartFmnoise(
      {"--headless", "--seconds", "1", "--audio", (folder / "run.wav").string(), "--video",
       (folder / "run.mp4").string()},
      folder, {"env", "PATH=" + (folder / "empty").string()});
  EXPECT_EQ(testing_support::WaitForFmnoise(pid), 2);
  EXPECT_EQ(ReadFile(folder / "stderr.txt"),
            "fmnoise: --video needs the ffmpeg program, which is not installed (Debian's package "
            "ffmpeg)\n");
  EXPECT_FALSE(std::filesystem::exists(folder / "run.wav"));
  EXPECT_FALSE(std::filesystem::exists(folder / "run.mp4"));
  std::filesystem::remove_all(folder);
}

TEST(Frames, TwoRunsWithTheSameKeysWriteByteIdenticalFrames) {
  const auto folder = testing_support::TestFolder("frames");
  std::vector<std::vector<std::string>> runs;
  for (const char* name : {"a", "b"}) {
    const auto frames = folder / name;
    const auto run = RunFmnoise({"--headless", "--seconds", "1", "--keys", "p20:K", "--scale", "1",
                                 "--frames", frames.string()},
                                folder);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> files;
    for (int frame = 0;; ++frame) {
      char file[32];
      std::snprintf(file, sizeof file, "frame-%06d.png", frame);
      if (!std::filesystem::exists(frames / file)) {
        break;
      }
      files.push_back(ReadFile(frames / file));
    }
    runs.push_back(files);
  }
  EXPECT_GE(runs[0].size(), 71u + 210);  // a second, the exit and its help page held
  EXPECT_TRUE(runs[0] == runs[1]);
  std::filesystem::remove_all(folder);
}

}  // namespace
