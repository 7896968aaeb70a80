// Long runs, by hand (make soak): an hour of virtual time recorded, and runs interrupted at
// many different moments.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include "register_file_readers.h"
#include "run_binary.h"

namespace {

using testing_support::ReadFile;

// The sound's length fits the VGM's: both are whole samples of one end time.
void ExpectSameLength(std::uint64_t wav_frames, std::uint64_t vgm_samples) {
  const long double low_ns = vgm_samples * 1e9L / 44100;
  const long double high_ns = (vgm_samples + 1) * 1e9L / 44100;
  EXPECT_GE(wav_frames, static_cast<std::uint64_t>(low_ns * 48000 / 1e9L));
  EXPECT_LE(wav_frames, static_cast<std::uint64_t>(high_ns * 48000 / 1e9L));
}

TEST(Soak, AnHourRecordedStaysSmallAndComesOutExact) {
  const auto folder = testing_support::TestFolder("soak-hour");
  const pid_t fmnoise = testing_support::StartFmnoise(
      {"--headless", "--seconds", "3600", "--audio", (folder / "hour.wav").string(), "--vgm",
       (folder / "hour.vgm").string()},
      folder);
  int status = 0;
  rusage usage{};
  ::wait4(fmnoise, &status, 0, &usage);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_LT(usage.ru_maxrss, 50 * 1024);  // KB
  const auto vgm = testing_support::ReadVgm(ReadFile(folder / "hour.vgm"));
  ASSERT_TRUE(vgm);
  EXPECT_GE(vgm->total_samples, 3600u * 44100);
  ExpectSameLength(testing_support::SoundFrames(folder / "hour.wav"), vgm->total_samples);
  std::filesystem::remove_all(folder);
}

TEST(Soak, RunsInterruptedAtManyMomentsLeaveCompleteFiles) {
  std::mt19937 random(1989);
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE(run);
    const auto folder = testing_support::TestFolder("soak-signal");
    const pid_t fmnoise = testing_support::StartFmnoise(
        {"--headless", "--seconds", "1000", "--audio", (folder / "a.wav").string(), "--vgm",
         (folder / "a.vgm").string(), "--dro", (folder / "a.dro").string(), "--trace",
         (folder / "a.trace").string()},
        folder);
    std::this_thread::sleep_for(std::chrono::milliseconds(100 + random() % 1500));
    ::kill(fmnoise, run % 2 ? SIGTERM : SIGINT);
    EXPECT_GT(testing_support::WaitForFmnoise(fmnoise), 128);
    const auto vgm = testing_support::ReadVgm(ReadFile(folder / "a.vgm"));
    ASSERT_TRUE(vgm);
    EXPECT_EQ(vgm->samples_waited, vgm->total_samples);
    ExpectSameLength(testing_support::SoundFrames(folder / "a.wav"), vgm->total_samples);
    const auto dro = testing_support::ReadDro(ReadFile(folder / "a.dro"));
    ASSERT_TRUE(dro);
    EXPECT_EQ(dro->ms_waited, dro->length_ms);
    EXPECT_TRUE(ReadFile(folder / "a.trace").starts_with("fmnoise-trace 1\n"));
    std::filesystem::remove_all(folder);
  }
}

}  // namespace
