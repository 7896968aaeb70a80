// A real chip behind a serial line (--opl serial:DEVICE), played to a simulated board on a
// pseudo-terminal: what arrives, in what order, when, and how the chip is left.
#include <gtest/gtest.h>

#include <csignal>

#include "board_checks.h"
#include "register_file_readers.h"
#include "run_binary.h"
#include "trace_reader.h"

namespace {

using namespace std::chrono_literals;
using testing_support::BoardWrite;
using testing_support::ExpectSilenced;
using testing_support::FindWrites;
using testing_support::ReadFile;
using testing_support::SimulatedBoard;

constexpr double kWriteTimeNs = 3 * 10 * 1e9 / 115200;  // three bytes of ten bits at 115200 baud

struct RunWrite {
  std::uint64_t time_ns;
  int reg;
  int value;
};

// The register writes of a trace: the byte to the data port, to the register last selected.
std::vector<RunWrite> WritesOfTrace(const std::string& trace) {
  std::vector<RunWrite> writes;
  int selected = 0;
  for (const auto& event : testing_support::ParseTrace(trace)) {
    if (event.text.starts_with("out 0388 ")) {
      selected = std::stoi(event.text.substr(9), nullptr, 16);
    } else if (event.text.starts_with("out 0389 ")) {
      writes.push_back({event.time_ns, selected, std::stoi(event.text.substr(9), nullptr, 16)});
    }
  }
  return writes;
}

class RealChip : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing_support::TestFolder(
        std::string("real-chip-") +
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(board_.ready());
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string In(const char* name) const { return (folder_ / name).string(); }
  std::string Chip() const { return "serial:" + board_.device(); }

  std::filesystem::path folder_;
  SimulatedBoard board_;
};

TEST_F(RealChip, EveryWriteArrivesInOrderNoSoonerThanItsTimeBetweenSilencings) {
  const std::vector<std::string> run = {"--headless", "--speed", "0.5",   "--seconds",
                                        "1",          "--keys",  "0.6s:K"};
  auto with_chip = run;
  with_chip.insert(with_chip.end(), {"--opl", Chip(), "--trace", In("chip.trace"), "--vgm",
                                     In("chip.vgm"), "--dro", In("chip.dro")});
  const auto started = std::chrono::steady_clock::now();
  const auto result = testing_support::RunFmnoise(with_chip, folder_);
  const std::vector<BoardWrite> arrived = board_.Finish();
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(board_.broken(), 0);

  const std::vector<RunWrite> sent = WritesOfTrace(ReadFile(In("chip.trace")));
  ASSERT_GT(sent.size(), 1500u);
  const std::size_t first = FindWrites(arrived, sent);
  ASSERT_LT(first, arrived.size()) << "the run's writes did not arrive whole and in order";
  ExpectSilenced(std::span(arrived).first(first), "before the run");
  ExpectSilenced(std::span(arrived).subspan(first + sent.size()), "after the run");

  // Paced to the wall clock: no write arrives before its virtual time has passed since the run
  // was started, as it would if the writes were sent as fast as the line goes (a second of them
  // in a third of one). A busy machine only makes them later; how late they come is
  // bench/serial-line's figure.
  constexpr auto kClockGrain = std::chrono::milliseconds(1);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const auto due = started + std::chrono::nanoseconds(sent[i].time_ns) - kClockGrain;
    ASSERT_GE(arrived[first + i].arrived, due) << "write " << i << " came early";
  }
  EXPECT_TRUE(result.err.empty()) << result.err;

  // The recordings are those of the emulated core.
  auto emulated = run;
  emulated.insert(emulated.end(),
                  {"--trace", In("emu.trace"), "--vgm", In("emu.vgm"), "--dro", In("emu.dro")});
  ASSERT_EQ(testing_support::RunFmnoise(emulated, folder_).status, 0);
  for (const char* kind : {"trace", "vgm", "dro"}) {
    EXPECT_TRUE(ReadFile(In(("chip." + std::string(kind)).c_str())) ==
                ReadFile(In(("emu." + std::string(kind)).c_str())))
        << kind;
  }
}

TEST_F(RealChip, ASignalSilencesTheChipAfterTheWritesOfTheRecording) {
  const pid_t fmnoise = testing_support::StartFmnoise(
      {"--headless", "--seconds", "60", "--opl", Chip(), "--vgm", In("a.vgm")}, folder_);
  ASSERT_TRUE(board_.WaitFor(1500, 10s));
  ::kill(fmnoise, SIGTERM);
  EXPECT_EQ(testing_support::WaitForFmnoise(fmnoise), 128 + SIGTERM);
  const std::vector<BoardWrite> arrived = board_.Finish();

  const auto vgm = testing_support::ReadVgm(ReadFile(In("a.vgm")));
  ASSERT_TRUE(vgm);
  const std::size_t first = FindWrites(arrived, vgm->writes);
  ASSERT_LT(first, arrived.size()) << "the recorded writes did not arrive whole and in order";
  ExpectSilenced(std::span(arrived).subspan(first + vgm->writes.size()), "after the signal");
}

TEST_F(RealChip, AnUnpluggedBoardEndsTheRunWithOneLineAndStatusOne) {
  const pid_t fmnoise = testing_support::StartFmnoise(
      {"--headless", "--seconds", "60", "--opl", Chip(), "--vgm", In("a.vgm")}, folder_);
  ASSERT_TRUE(board_.WaitFor(1000, 10s));
  board_.Unplug();
  EXPECT_EQ(testing_support::WaitForFmnoise(fmnoise), 1);
  EXPECT_EQ(ReadFile(folder_ / "stderr.txt"),
            "fmnoise: the serial line " + board_.device() + " went away: Input/output error\n");
  const auto vgm = testing_support::ReadVgm(ReadFile(In("a.vgm")));
  ASSERT_TRUE(vgm) << "the recording was not finalized";
  EXPECT_TRUE(vgm->ended);
  EXPECT_EQ(vgm->samples_waited, vgm->total_samples);
  EXPECT_GE(vgm->writes.size(), 1000u - 92u);
}

TEST_F(RealChip, ARunFasterThanTheLineIsHeldBackToItsPace) {
  const auto result = testing_support::RunFmnoise(
      {"--headless", "--speed", "2", "--seconds", "0.6", "--opl", Chip(), "--trace", In("a.trace")},
      folder_);
  const std::vector<BoardWrite> arrived = board_.Finish();
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("the run was held back"), std::string::npos) << result.err;
  const std::vector<RunWrite> sent = WritesOfTrace(ReadFile(In("a.trace")));
  const std::size_t first = FindWrites(arrived, sent);
  ASSERT_LT(first, arrived.size()) << "the run's writes did not arrive whole and in order";
  // They come at the line's pace: a write in 260.4 us, where the run made one in 133 us.
  const double span_ns = std::chrono::duration<double, std::nano>(
                             arrived[first + sent.size() - 1].arrived - arrived[first].arrived)
                             .count();
  const double writes = static_cast<double>(sent.size() - 1);
  EXPECT_GT(span_ns, 0.95 * writes * kWriteTimeNs);
  EXPECT_LT(span_ns, 1.5 * writes * kWriteTimeNs);
}

TEST_F(RealChip, ALineThatCannotBeOpenedOrSetUpIsOneLineAndStatusOne) {
  const std::pair<std::string, std::string> cases[] = {
      {"/nonexistent/ttyACM0", "cannot open /nonexistent/ttyACM0: No such file or directory"},
      {"/dev/null", "/dev/null is not a serial line: Inappropriate ioctl for device"},
  };
  for (const auto& [device, line] : cases) {
    const auto result = testing_support::RunFmnoise(
        {"--headless", "--opl", "serial:" + device, "--vgm", In("a.vgm")}, folder_);
    EXPECT_EQ(result.status, 1) << device;
    EXPECT_EQ(result.err, "fmnoise: " + line + "\n");
    EXPECT_TRUE(std::filesystem::is_empty(folder_)) << device;
  }
}

// A user outside the group that may use the line (dialout on Debian) is told which group to
// join: a device file of root's, for that group, opened as the user nobody.
TEST_F(RealChip, ALineThatTheUserMayNotOpenNamesTheGroupThatMay) {
  if (::geteuid() != 0 || std::system("command -v setpriv >/dev/null") != 0 ||
      std::system("getent group dialout >/dev/null") != 0) {
    GTEST_SKIP() << "needs root, setpriv and the group dialout";
  }
  const std::string device = In("ttyACM0");
  std::ofstream(device).close();
  ASSERT_EQ(
      std::system(("chown root:dialout '" + device + "' && chmod 0660 '" + device + "'").c_str()),
      0);
  std::filesystem::permissions(folder_, std::filesystem::perms::all);  // nobody reaches the file
  const std::string said = testing_support::CommandOutput(
      "setpriv --reuid=nobody --regid=nogroup --clear-groups " FMNOISE_BINARY
      " --headless --opl serial:'" +
      device + "' 2>&1; echo status $?");
  EXPECT_EQ(said, "fmnoise: cannot open " + device +
                      ": Permission denied (the device belongs to the group dialout: join it with "
                      "sudo usermod -aG dialout $USER, then log in again)\nstatus 1\n");
}

}  // namespace
