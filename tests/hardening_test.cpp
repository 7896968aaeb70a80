// What a careless or hostile user can give: bad command lines, outputs that cannot be written
// or that would overwrite what they were not named for, inputs at their limits, and signals at
// every moment. Each case asserts the status, the one line said, what exists afterwards and
// that files the run was not named for are untouched.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <thread>

#include "register_file_readers.h"
#include "run_binary.h"
#include "trace_reader.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ReadFile;

// A file name that starts with "$/" is in the test's folder.
constexpr std::string_view kInFolder = "$/";

class Hardening : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing_support::TestFolder(
        std::string("hardening-") +
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::vector<std::string> InFolder(std::vector<std::string> args) const {
    for (std::string& arg : args) {
      for (std::size_t at = arg.find(kInFolder); at != std::string::npos;
           at = arg.find(kInFolder, at)) {
        arg.replace(at, kInFolder.size(), folder_.string() + "/");
      }
    }
    return args;
  }
  testing_support::RunResult Run(const std::vector<std::string>& args) const {
    return testing_support::RunFmnoise(InFolder(args), folder_);
  }
  // Every file of the folder with its bytes (a link as "-> target").
  std::map<std::string, std::string> Contents() const {
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
      const std::string name = std::filesystem::relative(entry.path(), folder_).string();
      if (entry.is_symlink()) {
        contents[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
      } else if (entry.is_regular_file()) {
        contents[name] = ReadFile(entry.path());
      } else {
        contents[name] = "(folder)";
      }
    }
    return contents;
  }
  void ExpectNoTemporaryFiles() const {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
    }
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }

  std::filesystem::path folder_;
};

TEST_F(Hardening, ACommandLineThatCannotRunSaysOneLineAndTouchesNothing) {
  Write("k.keys", "p3:X\n");
  Write("nul.keys", std::string("p3:A\0B\n", 7));
  Write("x.vgm", "an older capture");
  std::filesystem::create_symlink("x.vgm", folder_ / "link.vgm");
  // Links to files that no run has made yet, one through another.
  std::filesystem::create_symlink("new.vgm", folder_ / "alias.vgm");
  std::filesystem::create_symlink(folder_ / "alias.vgm", folder_ / "alias2.trace");
  std::filesystem::create_hard_link(folder_ / "k.keys", folder_ / "hard.keys");
  const std::string long_name(260, 'a');
  std::filesystem::create_directory(folder_ / "fr");
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      // One file in two spellings, through a link, or by an input and an output.
      {{"--vgm", "$/x.vgm", "--dro", "$/./x.vgm"}, "--dro $/./x.vgm: the same file as --vgm"},
      {{"--vgm", "$/s.png", "--screenshot", "$/s.png@1s"}, "the same file as --vgm"},
      {{"--vgm", "$/x.vgm", "--trace", "$/link.vgm"}, "the same file as --vgm"},
      {{"--vgm", "$/new.vgm", "--trace", "$/alias.vgm"}, "the same file as --vgm"},
      {{"--trace", "$/alias2.trace", "--dro", "$/./new.vgm"},
       "alias2.trace: the same file as --dro"},
      {{"--keys", "@$/k.keys", "--trace", "$/k.keys"}, "the same file as --keys @"},
      {{"--keys", "@$/k.keys", "--audio", "$/hard.keys.wav", "--dro", "$/hard.keys"},
       "the same file as --keys @"},
      {{"--frames", "$/fr", "--screenshot", "$/fr/frame-000007.png"}, "a file that --frames"},
      // Empty values, and inputs past their bounds.
      {{"--audio", ""}, "--audio '': an empty value"},
      {{"--seconds", ""}, "--seconds '': an empty value"},
      {{"--keys", ""}, "--keys '': an empty value"},
      {{"--frames", ""}, "--frames '': an empty value"},
      {{"--keys", "@/dev/zero"}, "a key script holds at most 10 MiB"},
      {{"--vgm", "$/" + long_name + ".vgm"}, "the file name is longer than the 255 bytes"},
      // A terminal front end with no terminal to run in.
      {{"--terminal"}, "--terminal: standard input and output must both be a terminal"},
      // Nothing after the end of the options.
      {{"--headless", "--", "--seconds", "1"},
       "--: ends the options, and nothing may follow it ('--seconds' does)"},
      // Speeds whose costs the clock cannot count, and a usage error after --frames.
      {{"--speed", "2000"}, "--speed 2000: not a speed from 0.001 to 1000"},
      {{"--speed", "1e-16"}, "--speed 1e-16: not a speed from 0.001 to 1000"},
      {{"--frames", "$/nf", "--speed", "0"}, "--speed 0: not a speed"},
      // What a message repeats of the user's text is cut and cannot drive the terminal.
      {{"--keys", "p1:\x1B[2J\x07"}, "unknown key '\\x1B[2J\\x07'"},
      {{"--keys", "p1:" + std::string(100'000, 'A')}, std::string(200, 'A') + "...'"},
      {{"--keys", "@$/nul.keys"}, "item 1 'p3:A\\x00B': unknown key 'A\\x00B'"},
  };
  const auto before = Contents();
  for (const auto& c : cases) {
    const auto run = Run(c.args);
    EXPECT_EQ(run.status, 2) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.find('\x1B'), std::string::npos) << run.err;
    EXPECT_LT(run.err.size(), 1000u);
    EXPECT_NE(run.err.find(InFolder({c.says})[0]), std::string::npos) << run.err;
    EXPECT_EQ(Contents(), before) << c.args[0] << " " << c.args[1];
  }
}

TEST_F(Hardening, AnOutputThatCannotBeWrittenFailsAloneWithOneLine) {
  // Each run under prlimit's limits, SIGXFSZ at its default: the program takes a file-size
  // limit as the write error it is, as it takes a full disk.
  const auto with_limits = [this](const std::vector<std::string>& args,
                                  const std::vector<std::string>& limits) {
    std::vector<std::string> wrapper;
    if (!limits.empty()) {
      wrapper = {"prlimit"};
      wrapper.insert(wrapper.end(), limits.begin(), limits.end());
    }
    const pid_t pid = testing_support::StartFmnoise(InFolder(args), folder_, wrapper);
    testing_support::RunResult run{testing_support::WaitForFmnoise(pid),
                                   ReadFile(folder_ / "stdout.txt"),
                                   ReadFile(folder_ / "stderr.txt")};
    std::filesystem::remove(folder_ / "stdout.txt");
    std::filesystem::remove(folder_ / "stderr.txt");
    return run;
  };
  // Room for the libraries and a plain run, not for a spectrogram of ten seconds.
  const std::string address_space = "--as=" + std::to_string(32 << 20);
  const struct {
    std::vector<std::string> args;
    std::string says;  // the one line
    std::vector<std::string> limits;
  } cases[] = {
      // A folder where nothing can be made: the video's encoder is never started.
      {{"--seconds", "1", "--video", "/proc/v.mp4", "--dro", "$/d.dro"},
       "fmnoise: cannot write /proc/v.mp4: No such file or directory\n",
       {}},
      {{"--seconds", "1", "--screenshot", "/proc/s.png@0.5s", "--dro", "$/d.dro"},
       "fmnoise: cannot write /proc/s.png: No such file or directory\n",
       {}},
      // A full disk: the frames stop at the first picture that does not fit.
      {{"--seconds", "1", "--scale", "16", "--frames", "$/fr", "--dro", "$/d.dro"},
       "fmnoise: cannot write $/fr/frame-000000.png: File too large\n",
       {"--fsize=" + std::to_string(64 << 10)}},
      // A file-size limit that the sound passes and the register log does not.
      {{"--seconds", "1", "--audio", "$/a.wav", "--dro", "$/d.dro"},
       "fmnoise: cannot write $/a.wav: File too large\n",
       {"--fsize=20000"}},
#ifndef FMNOISE_SANITIZED  // the sanitizers reserve more address space than the limit
      // Out of memory: what was being made goes, what can be finished is.
      {{"--seconds", "10", "--spectrogram", "$/s.png", "--dro", "$/d.dro"},
       "fmnoise: out of memory\n",
       {address_space}},
#endif
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--headless"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto run = with_limits(args, c.limits);
    EXPECT_EQ(run.status, 1) << c.args[2];
    EXPECT_EQ(run.err, InFolder({c.says})[0]);
    EXPECT_TRUE(testing_support::ReadDro(ReadFile(folder_ / "d.dro"))) << c.args[2];
    EXPECT_FALSE(std::filesystem::exists(folder_ / "a.wav")) << c.args[2];
    EXPECT_FALSE(std::filesystem::exists(folder_ / "s.png")) << c.args[2];
    ExpectNoTemporaryFiles();
    std::filesystem::remove(folder_ / "d.dro");
  }
}

TEST_F(Hardening, StandardOutputIsAnOutputLikeTheOthers) {
  for (const std::string_view command :
       {"--headless --seconds 1 2>&1 >/dev/full", "--help 2>&1 >/dev/full",
        "--headless --seconds 1 2>&1 >&-"}) {
    const std::string err = testing_support::CommandOutput(
        std::string(FMNOISE_BINARY) + " " + std::string(command) + "; echo \"status $?\"");
    EXPECT_TRUE(err.ends_with("status 1\n")) << command << ": " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << command << ": " << err;
    EXPECT_TRUE(err.starts_with("fmnoise: cannot write")) << command << ": " << err;
  }
}

TEST_F(Hardening, AStreamToStandardOutputIsTheFileItWouldBe) {
  const std::string run = std::string(FMNOISE_BINARY) + " --headless --seconds 1 --keys 0.5s:K";
  const std::string streamed_vgm = testing_support::CommandOutput(run + " --vgm -");
  ASSERT_EQ(Run({"--headless", "--seconds", "1", "--keys", "0.5s:K", "--vgm", "$/v.vgm", "--audio",
                 "$/a.wav"})
                .status,
            0);
  EXPECT_TRUE(streamed_vgm == ReadFile(folder_ / "v.vgm"));
  // A streamed WAV cannot go back to its header: "as long as it goes on", the same samples.
  const std::string streamed_wav = testing_support::CommandOutput(run + " --audio -");
  const std::string wav = ReadFile(folder_ / "a.wav");
  ASSERT_EQ(streamed_wav.size(), wav.size());
  EXPECT_EQ(streamed_wav.substr(4, 4), std::string(4, '\xFF'));
  const std::size_t samples = wav.find("data") + 8;
  EXPECT_TRUE(streamed_wav.substr(samples) == wav.substr(samples));
}

TEST_F(Hardening, NamesAreFilesNeverOptionsProtocolsOrSomeoneElsesLink) {
  Write("victim", "not to be written");
  std::filesystem::create_symlink("victim", folder_ / "planted.vgm");
  const std::string longest = std::string(251, 'n') + ".vgm";  // 255 bytes
  const auto run =
      Run({"--headless", "--seconds", "1", "--vgm", "$/planted.vgm", "--dro", "$/" + longest,
           "--video", "$/-x.mp4", "--audio", "$/a:b.wav", "--scale", "1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(folder_ / "victim"), "not to be written");
  EXPECT_FALSE(std::filesystem::is_symlink(folder_ / "planted.vgm"));
  EXPECT_TRUE(testing_support::ReadVgm(ReadFile(folder_ / "planted.vgm")));
  EXPECT_TRUE(testing_support::ReadDro(ReadFile(folder_ / longest)));
  EXPECT_EQ(ReadFile(folder_ / "-x.mp4").substr(4, 4), "ftyp");
  EXPECT_GT(testing_support::SoundFrames(folder_ / "a:b.wav"), 48'000u);
  ExpectNoTemporaryFiles();
}

TEST_F(Hardening, AnEmptyKeyScriptHasNoKeysAndAnInterruptedRecordingReplays) {
  Write("empty.keys", "");
  for (const std::string script : {"@/dev/null", "@$/empty.keys"}) {
    EXPECT_EQ(Run({"--headless", "--seconds", "0.5", "--keys", script}).status, 0) << script;
  }
  const pid_t pid =
      testing_support::StartFmnoise(InFolder({"--headless", "--seconds", "1000", "--keys", "p3:K",
                                              "--record-keys", "$/cut.keys"}),
                                    folder_);
  std::this_thread::sleep_for(300ms);
  ::kill(pid, SIGTERM);
  EXPECT_EQ(testing_support::WaitForFmnoise(pid), 128 + SIGTERM);
  EXPECT_EQ(Run({"--headless", "--keys", "@$/cut.keys", "--passes", "10"}).status, 0);
}

TEST_F(Hardening, ASignalAtAnyMomentEndsTheRunSoonAndLeavesNoTemporaryFile) {
  const std::vector<std::string> recordings = {"--trace", "$/t.trace", "--audio", "$/a.wav",
                                               "--video", "$/v.mp4",   "--scale", "1"};
  // In the first milliseconds, before and while the outputs are made.
  for (const auto delay : {0ms, 2ms, 5ms, 10ms, 20ms}) {
    std::vector<std::string> args = {"--headless", "--seconds", "1000"};
    args.insert(args.end(), recordings.begin(), recordings.end());
    const pid_t pid = testing_support::StartFmnoise(InFolder(args), folder_);
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGTERM);
    // Before the handlers stand the signal ends the process as it would any other (-1 here),
    // and nothing has been made yet.
    const int status = testing_support::WaitForFmnoise(pid);
    EXPECT_TRUE(status == 128 + SIGTERM || status == -1) << delay.count() << ": " << status;
    ExpectNoTemporaryFiles();
    for (const char* file : {"t.trace", "a.wav", "v.mp4", "stdout.txt", "stderr.txt"}) {
      std::filesystem::remove(folder_ / file);
    }
  }
  // A second signal while the recordings are finished drops the video, which waits for its
  // encoder; the others are complete.
  std::vector<std::string> args = {"--headless", "--seconds", "1000"};
  args.insert(args.end(), recordings.begin(), recordings.end());
  const pid_t twice = testing_support::StartFmnoise(InFolder(args), folder_);
  std::this_thread::sleep_for(1s);
  ::kill(twice, SIGTERM);
  // Two signals still pending are one: the second again later, so that one comes after the
  // first was taken on a loaded machine too, and still long before the encoder is done (it
  // takes some 400 ms here; a signal after the handlers have gone would kill the process).
  for (const auto later : {1ms, 10ms, 40ms}) {
    std::this_thread::sleep_for(later);
    ::kill(twice, SIGTERM);
  }
  // Once the video is dropped the rest is finished at once, so a later one of those signals may
  // come after the handlers have gone and end the process as SIGTERM does: either way it ends by
  // SIGTERM, with everything below as it must be.
  int wait_status = 0;
  ::waitpid(twice, &wait_status, 0);
  EXPECT_TRUE((WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 128 + SIGTERM) ||
              (WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == SIGTERM))
      << wait_status;
  EXPECT_FALSE(std::filesystem::exists(folder_ / "v.mp4"));
  EXPECT_GT(testing_support::SoundFrames(folder_ / "a.wav"), 0u);
  EXPECT_FALSE(testing_support::ParseTrace(ReadFile(folder_ / "t.trace")).empty());
  ExpectNoTemporaryFiles();
  // In a final wait that idles for a day of virtual time at the slowest speed, or to a key
  // 11 days ahead: the run ends within milliseconds, its recordings at the sound made so far
  // (the bound is for a loaded machine).
  for (const auto& [speed, keys] :
       {std::pair{"0.001", "p2:Esc,86400s:Space"}, std::pair{"1", "p2:Esc,1000000s:Space"}}) {
    const pid_t waiting = testing_support::StartFmnoise(
        InFolder({"--headless", "--quiet", "--speed", speed, "--keys", keys, "--vgm", "$/wait.vgm",
                  "--audio", "$/wait.wav"}),
        folder_);
    std::this_thread::sleep_for(500ms);
    const auto signalled = std::chrono::steady_clock::now();
    ::kill(waiting, SIGTERM);
    EXPECT_EQ(testing_support::WaitForFmnoise(waiting), 128 + SIGTERM) << keys;
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 5s) << keys;
    const auto vgm = testing_support::ReadVgm(ReadFile(folder_ / "wait.vgm"));
    ASSERT_TRUE(vgm) << keys;
    EXPECT_GT(vgm->total_samples, 0u) << keys;
    // The WAV holds the VGM's length of sound, to the sample at their two rates.
    const double vgm_seconds = vgm->total_samples / 44'100.0;
    EXPECT_NEAR(testing_support::SoundFrames(folder_ / "wait.wav") / 48'000.0, vgm_seconds,
                1 / 44'100.0)
        << keys;
    ExpectNoTemporaryFiles();
  }
}

}  // namespace
