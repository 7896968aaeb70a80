#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>

#include "machine/bios_keys.h"
#include "run_binary.h"
#include "trace_reader.h"

namespace {

using testing_support::ParseTrace;
using testing_support::ReadFile;
using testing_support::RunFmnoise;
using testing_support::TestFolder;
using testing_support::Texts;
using Lines = std::vector<std::string>;

void AppendWrite(Lines& lines, int index, int value) {
  lines.push_back(fmt::format("out 0388 {:02X}", index));
  lines.push_back(fmt::format("out 0389 {:02X}", value));
}

Lines SilenceAll() {
  Lines lines;
  for (int index = 0xFF; index >= 0; --index) {
    AppendWrite(lines, index, 0);
  }
  return lines;
}

class HeadlessRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = TestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_F(HeadlessRun, TraceHoldsStartUpOneKeyLinePerPassAndTheExit) {
  const auto trace_path = folder_ / "t.trace";
  const auto run = RunFmnoise(
      {"--headless", "--passes", "200", "--keys", "p3:x,p5:Up,p9:X", "--trace", trace_path},
      folder_);
  ASSERT_EQ(run.status, 0) << run.err;
  const Lines events = Texts(ParseTrace(ReadFile(trace_path)));

  Lines start = {"hidekeyline", "run VGA13", "mode 13"};
  const Lines silence = SilenceAll();
  ASSERT_GT(events.size(), start.size() + silence.size());
  const auto first_write = std::find(events.begin(), events.end(), "out 0388 FF") - events.begin();
  EXPECT_TRUE(std::equal(start.begin(), start.end(), events.begin()));
  EXPECT_TRUE(std::equal(silence.begin(), silence.end(), events.begin() + first_write));

  Lines setup = {"out 0388 01", "in 0389 06"};
  AppendWrite(setup, 0x01, 0x20);
  AppendWrite(setup, 0xB0, 0x00);
  AppendWrite(setup, 0xA0, 0x00);
  EXPECT_NE(std::search(events.begin(), events.end(), setup.begin(), setup.end()), events.end());

  Lines keys;
  for (const std::string& e : events) {
    if (e.starts_with("key ") || e == "key") {
      keys.push_back(e);
    }
  }
  EXPECT_EQ(keys,
            (Lines{"key", "key", "key 78", "key", "key 00 48", "key", "key", "key", "key 58"}));

  Lines exit;
  AppendWrite(exit, 0xB0, 0x11);
  AppendWrite(exit, 0x40, 0x1F);
  AppendWrite(exit, 0x43, 0x1F);
  exit.insert(exit.end(), silence.begin(), silence.end());
  exit.insert(exit.end(), {"mode 10", "mode 02"});
  const auto exit_at = std::search(events.begin(), events.end(), exit.begin(), exit.end());
  ASSERT_NE(exit_at, events.end());
  EXPECT_EQ(exit_at - events.begin(),
            std::find(events.begin(), events.end(), "key 58") - events.begin() + 1);
  const Lines tail = {"keywait 0D", "mode 03", "end 0"};
  EXPECT_TRUE(std::equal(tail.rbegin(), tail.rend(), events.rbegin()));
}

TEST_F(HeadlessRun, TimedKeysArriveAtTheirVirtualTimeAndTheFinalWaitIdlesUntilTheNext) {
  const auto trace_path = folder_ / "t.trace";
  const auto run =
      RunFmnoise({"--headless", "--keys", "300ms:X,2.5s:q", "--trace", trace_path}, folder_);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto events = ParseTrace(ReadFile(trace_path));
  const auto exit_key =
      std::find_if(events.begin(), events.end(), [](const auto& e) { return e.text == "key 58"; });
  ASSERT_NE(exit_key, events.end());
  EXPECT_GE(exit_key->time_ns, 300'000'000u);
  // The poll before it came before the key did.
  const auto poll_before = std::find_if(std::make_reverse_iterator(exit_key), events.rend(),
                                        [](const auto& e) { return e.text.starts_with("key"); });
  ASSERT_NE(poll_before, events.rend());
  EXPECT_LT(poll_before->time_ns, 300'000'000u);
  const auto wait = std::find_if(events.begin(), events.end(),
                                 [](const auto& e) { return e.text.starts_with("keywait"); });
  ASSERT_NE(wait, events.end());
  EXPECT_EQ(wait->text, "keywait 71");
  EXPECT_EQ(wait->time_ns, 2'500'000'000u);
}

TEST_F(HeadlessRun, RunsAreDeterministicAndStopAfterTenVirtualSecondsByDefault) {
  const auto a = folder_ / "a.trace";
  const auto b = folder_ / "b.trace";
  ASSERT_EQ(RunFmnoise({"--headless", "--keys", "p2:k,p4:P", "--trace", a}, folder_).status, 0);
  ASSERT_EQ(RunFmnoise({"--headless", "--keys", "p2:k,p4:P", "--trace", b}, folder_).status, 0);
  const std::string trace = ReadFile(a);
  EXPECT_EQ(trace, ReadFile(b));
  const auto events = ParseTrace(trace);
  const auto esc =
      std::find_if(events.begin(), events.end(), [](const auto& e) { return e.text == "key 1B"; });
  ASSERT_NE(esc, events.end());
  EXPECT_GE(esc->time_ns, 10'000'000'000u);
  EXPECT_LT(esc->time_ns, 10'100'000'000u);
  // Nothing but the trace is left in the folder: no temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_),
                          std::filesystem::directory_iterator()),
            2);
}

// The size of a huge trace is said once, and then the run goes on and is traced (its first pass
// only: the flash's first retrace wait is already 14 MB of it at this speed).
TEST_F(HeadlessRun, AHugeTraceIsSaidOnceAndStillWritten) {
  const auto trace = folder_ / "run.trace";
  const auto run = RunFmnoise(
      {"--headless", "--quiet", "--speed", "50", "--passes", "1", "--trace", trace}, folder_);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "fmnoise: --trace at --speed 50 grows by up to 1.1 GB per virtual second: every port "
            "read of the flash's retrace waits is a line\n");
  EXPECT_TRUE(ReadFile(trace).ends_with(" end 0\n"));
}

TEST_F(HeadlessRun, BadCommandLinesGetOneLineAndStatusTwoBeforeAnythingRuns) {
  const auto trace = (folder_ / "t.trace").string();
  const std::vector<Lines> cases = {
      {"--bogus"},
      {"--speed", "0", "--trace", trace},
      {"--speed", "-2"},
      {"--speed", "fast"},
      {"--seconds", "soon", "--trace", trace},
      {"--passes", "0"},
      {"--passes", "1.5"},
      {"--keys", "p1:K,p2:Nope", "--trace", trace},
      {"--keys", "p1"},
      {"--keys", testing_support::KeysFrom(folder_ / "missing.keys")},
      {"--trace", (folder_ / "no-such-folder" / "t.trace").string()},
      {"--trace"},
      {"--opl", "ymf262"},
      {"--rate", "100"},
      {"--rate", "48k"},
      {"--audio", (folder_ / "a.mp3").string()},
      {"--vgm", trace, "--dro", trace},
      {"--screenshot", (folder_ / "s.png@soon").string()},
      {"--screenshot", (folder_ / "s.png@p0").string()},
      {"--scale", "0"},
      {"--scale", "17", "--frames", (folder_ / "frames").string()},
      {"--frames", (folder_ / "no-such-folder" / "frames").string()},
      {"--video", (folder_ / "no-such-folder" / "v.mp4").string()},
      {"--record-keys", (folder_ / "no-such-folder" / "k.keys").string()},
      {"--window", "--headless"},
      {"--seconds", "-1"},
      {"--keys", "p1:K,,p2:"},
  };
  for (const Lines& args : cases) {
    const auto run = RunFmnoise(args, folder_);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(run.err.starts_with("fmnoise: ")) << run.err;
    EXPECT_EQ(run.out, "") << args[0];
    EXPECT_FALSE(std::filesystem::exists(trace)) << args[0];
  }
  EXPECT_FALSE(std::filesystem::exists(folder_ / "frames"));
}

// A recording streamed to standard output only where a program or a file takes it: on a
// terminal (script(1) gives the run one) it is refused before anything runs.
TEST_F(HeadlessRun, StandardOutputOnATerminalTakesNoRecording) {
  const std::string on_terminal = testing_support::CommandOutput(
      "cd '" + folder_.string() +
      "' && script -qec '" FMNOISE_BINARY
      " --headless --audio - --trace t.trace' /dev/null; echo status $?");
  EXPECT_EQ(on_terminal,
            "fmnoise: --audio -: standard output is a terminal; send it to a program (| ffplay -) "
            "or a file\r\nstatus 2\n");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "t.trace"));
  const std::string piped = testing_support::CommandOutput(
      "script -qec '" FMNOISE_BINARY " --headless --seconds 1 --audio - | wc -c' /dev/null");
  EXPECT_GT(std::stoul(piped), 90'000u);  // a second of 16-bit sound at 48 kHz, and its header
}

TEST_F(HeadlessRun, KeyScriptFromAFile) {
  const auto keys = folder_ / "run.keys";
  std::ofstream(keys) << "p2:K\np3:X\n";
  const auto trace_path = folder_ / "t.trace";
  ASSERT_EQ(
      RunFmnoise({"--headless", "--keys", testing_support::KeysFrom(keys), "--trace", trace_path},
                 folder_)
          .status,
      0);
  const Lines events = Texts(ParseTrace(ReadFile(trace_path)));
  EXPECT_NE(std::find(events.begin(), events.end(), "key 4B"), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), "key 58"), events.end());
}

}  // namespace

namespace {

TEST_F(HeadlessRun, RecordedKeysReplayTheRunExactly) {
  const auto keys = folder_ / "run.keys";
  const auto live = folder_ / "live.trace";
  const auto replay = folder_ / "replay.trace";
  ASSERT_EQ(
      RunFmnoise({"--seconds", "3", "--keys", "p5:K,p9:x,p9:Up,1s:P,p700:Ctrl-C,p700: ,2s:X,2.5s:,",
                  "--record-keys", keys.string(), "--trace", live.string()},
                 folder_)
          .status,
      0);
  EXPECT_EQ(ReadFile(keys),
            "p5:K\np9:x\np10:Up\np391:P\np700:Ctrl-C\np701:Space\np927:X\n2.500000000s:,\n");
  ASSERT_EQ(RunFmnoise({"--headless", "--keys", testing_support::KeysFrom(keys), "--trace",
                        replay.string()},
                       folder_)
                .status,
            0);
  EXPECT_TRUE(ReadFile(live) == ReadFile(replay));
}

TEST_F(HeadlessRun, EveryKeyOfTheBiosTablesIsRecordedByItsOwnNameAndReplays) {
  // Every key word that has a name, one a pass; the keys that end the main loop (ESC's
  // character, X) last of them, and an extended key for the final wait.
  std::vector<std::string> names;
  for (unsigned word = 0; word <= 0xFFFF; ++word) {
    const machine::BiosKey key{static_cast<std::uint8_t>(word & 0xFF),
                               static_cast<std::uint8_t>(word >> 8)};
    if (const auto name = machine::NameOfKey(key);
        name && key.character != 0x1B && key.character != 'x' && key.character != 'X') {
      names.push_back(*name);
    }
  }
  ASSERT_GT(names.size(), 250u);
  names.push_back("Ctrl-[");
  std::string script;
  std::string recorded;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string item = fmt::format("p{}:{}\n", i + 2, names[i]);
    script += item;
    recorded += item;
  }
  script += "3600s:Ctrl-Keypad5\n";
  const auto script_file = folder_ / "every.keys";
  std::ofstream(script_file) << script;
  const auto keys = folder_ / "run.keys";
  const auto live = folder_ / "live.trace";
  const auto replay = folder_ / "replay.trace";
  ASSERT_EQ(RunFmnoise({"--headless", "--keys", testing_support::KeysFrom(script_file),
                        "--record-keys", keys.string(), "--trace", live.string()},
                       folder_)
                .status,
            0);
  EXPECT_EQ(ReadFile(keys), recorded + "3600.000000000s:Ctrl-Keypad5\n");
  ASSERT_EQ(RunFmnoise({"--headless", "--keys", testing_support::KeysFrom(keys), "--trace",
                        replay.string()},
                       folder_)
                .status,
            0);
  EXPECT_TRUE(ReadFile(live) == ReadFile(replay));
}

}  // namespace
