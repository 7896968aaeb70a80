// Runs that end badly: interrupted by a signal, an output that runs out of room, a flood of
// keys. Whatever exists afterwards under its final name is complete.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <csignal>

#include <chrono>
#include <thread>

#include "register_file_readers.h"
#include "run_binary.h"
#include "trace_reader.h"

namespace {

using testing_support::ReadFile;

void ExpectNoTemporaryFiles(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }
}

class Interrupted : public ::testing::TestWithParam<int> {};

TEST_P(Interrupted, ASignalMidRunFinalizesEveryRecording) {
  const int signal_number = GetParam();
  const auto folder = testing_support::TestFolder("signal-" + std::to_string(signal_number));
  const pid_t fmnoise = testing_support::StartFmnoise(
      {"--headless", "--seconds", "1000", "--audio", (folder / "a.wav").string(), "--vgm",
       (folder / "a.vgm").string(), "--dro", (folder / "a.dro").string(), "--trace",
       (folder / "a.trace").string(), "--video", (folder / "a.mp4").string(), "--scale", "1"},
      folder);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ::kill(fmnoise, signal_number);
  EXPECT_EQ(testing_support::WaitForFmnoise(fmnoise), 128 + signal_number);
  std::filesystem::remove(folder / "stdout.txt");
  std::filesystem::remove(folder / "stderr.txt");

  const auto events = testing_support::ParseTrace(ReadFile(folder / "a.trace"));
  ASSERT_FALSE(events.empty());
  const auto vgm = testing_support::ReadVgm(ReadFile(folder / "a.vgm"));
  ASSERT_TRUE(vgm);
  EXPECT_EQ(vgm->samples_waited, vgm->total_samples);
  EXPECT_GE(vgm->total_samples * 1'000'000'000ull / 44100, events.back().time_ns - 1'000'000);
  const auto dro = testing_support::ReadDro(ReadFile(folder / "a.dro"));
  ASSERT_TRUE(dro);
  EXPECT_EQ(dro->ms_waited, dro->length_ms);
  // The sound is as long as the VGM's time, to the sample of each rate.
  const double seconds = vgm->total_samples / 44100.0;
  EXPECT_NEAR(static_cast<double>(testing_support::SoundFrames(folder / "a.wav")), seconds * 48000,
              2);
  EXPECT_TRUE(std::filesystem::exists(folder / "a.mp4"));
  ExpectNoTemporaryFiles(folder);
  std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(TerminatingSignals, Interrupted,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE));

TEST(Faults, AnOutputThatRunsOutOfRoomFailsAloneAndLeavesNothingUnderItsName) {
  const auto folder = testing_support::TestFolder("full");
  // A file may grow to 2 MB: the trace of five seconds does not fit, the sound and VGM do.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 2 << 20;
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  const pid_t fmnoise = testing_support::StartFmnoise(
      {"--headless", "--seconds", "5", "--trace", (folder / "t.trace").string(), "--vgm",
       (folder / "v.vgm").string(), "--audio", (folder / "a.wav").string()},
      folder);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(testing_support::WaitForFmnoise(fmnoise), 1);
  const std::string err = ReadFile(folder / "stderr.txt");
  EXPECT_EQ(err.find("fmnoise: cannot write " + (folder / "t.trace").string() + ": "), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  std::filesystem::remove(folder / "stdout.txt");
  std::filesystem::remove(folder / "stderr.txt");
  EXPECT_FALSE(std::filesystem::exists(folder / "t.trace"));
  EXPECT_TRUE(testing_support::ReadVgm(ReadFile(folder / "v.vgm")));
  EXPECT_GT(testing_support::SoundFrames(folder / "a.wav"), 5u * 48000);
  ExpectNoTemporaryFiles(folder);
  std::filesystem::remove_all(folder);
}

TEST(Faults, TenThousandKeysAMillisecondApartOverflowTheBufferAndStayDeterministic) {
  const auto folder = testing_support::TestFolder("flood");
  std::string script;
  for (int ms = 1; ms <= 10'000; ++ms) {
    script += std::to_string(ms) + "ms:" + (ms % 3 ? "k" : "p") + "\n";
  }
  std::ofstream(folder / "flood.keys") << script;
  std::string traces[2];
  for (std::string& trace : traces) {
    const auto run = testing_support::RunFmnoise({"--headless", "--seconds", "12", "--keys",
                                                  testing_support::KeysFrom(folder / "flood.keys"),
                                                  "--trace", (folder / "t.trace").string()},
                                                 folder);
    ASSERT_EQ(run.status, 0) << run.err;
    trace = ReadFile(folder / "t.trace");
  }
  EXPECT_TRUE(traces[0] == traces[1]);
  int keys_read = 0;
  for (const auto& e : testing_support::ParseTrace(traces[0])) {
    keys_read += e.text == "key 6B" || e.text == "key 70";
  }
  // A pass reads one key and takes longer than a millisecond: most keys were dropped.
  EXPECT_GT(keys_read, 1000);
  EXPECT_LT(keys_read, 10'000);
  std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

TEST(Faults, DevicesAreWrittenAsTheyAreAndAFullOneFailsAlone) {
  const auto folder = testing_support::TestFolder("devices");
  const auto dro = folder / "ok.dro";
  const auto run =
      testing_support::RunFmnoise({"--headless", "--seconds", "1", "--trace", "/dev/null", "--vgm",
                                   "/dev/full", "--dro", dro.string()},
                                  folder);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "fmnoise: cannot write /dev/full: No space left on device\n");
  // The devices are still devices: nothing was renamed onto them.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
  EXPECT_TRUE(testing_support::ReadDro(ReadFile(dro)));
  std::filesystem::remove_all(folder);
}

}  // namespace
