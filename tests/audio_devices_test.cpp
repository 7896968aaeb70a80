// The audio devices as the command line lists them (--list-audio-devices) and takes them
// (--audio-device), where there are none to list: each case says why in one line on standard
// error. No devices is an answer (status 0); a sound server that does not answer is not.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>

#include "run_binary.h"
#include "sound_server.h"

extern char** environ;

namespace {

using testing_support::ReadFile;
using testing_support::SoundServer;

// fmnoise run with the test's environment, changed by `settings`: NAME=VALUE stands over the
// test's, NAME alone takes it away.
testing_support::RunResult RunWith(const std::vector<std::string>& args,
                                   const std::vector<std::string>& settings,
                                   const std::filesystem::path& folder) {
  std::vector<std::string> env;
  std::copy_if(settings.begin(), settings.end(), std::back_inserter(env),
               [](const std::string& setting) { return setting.find('=') != std::string::npos; });
  for (char** setting = environ; *setting != nullptr; ++setting) {
    const std::string_view name(*setting, std::strcspn(*setting, "="));
    const bool changed = std::any_of(settings.begin(), settings.end(), [&](const auto& own) {
      return own.starts_with(name) && (own.size() == name.size() || own[name.size()] == '=');
    });
    if (!changed) {
      env.emplace_back(*setting);
    }
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (folder / "out.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (folder / "err.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> argv_strings = {FMNOISE_BINARY};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv = testing_support::NullTerminated(argv_strings);
  std::vector<char*> envp = testing_support::NullTerminated(env);
  pid_t pid = -1;
  testing_support::RunResult result;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    result.status = testing_support::WaitForFmnoise(pid);
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = ReadFile(folder / "out.txt");
  result.err = ReadFile(folder / "err.txt");
  return result;
}

struct NoDevicesCase {
  const char* name;
  std::optional<SoundServer::Kind> server;
  // What is done to the server once it runs.
  std::function<void(SoundServer&)> then;
  std::vector<std::string> args;
  int status;
  std::string said;
};

void PrintTo(const NoDevicesCase& c, std::ostream* out) {
  *out << c.name;
}

class NoDevicesTest : public ::testing::TestWithParam<NoDevicesCase> {
 protected:
  void SetUp() override { folder_ = testing_support::TestFolder("audio-devices"); }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_P(NoDevicesTest, SaysWhyOnStandardError) {
  const NoDevicesCase& c = GetParam();
  std::optional<SoundServer> server;
  if (c.server) {
    if (!SoundServer::Installed(*c.server)) {
      GTEST_SKIP() << "needs the sound server and its tools";
    }
    server.emplace(*c.server, folder_);
    ASSERT_TRUE(server->Start()) << "the sound server did not start";
    c.then(*server);
  }
  // No server of the desktop's is reached from the test's folder, and ALSA, read with no
  // configuration at all, has no device whatever the machine's sound cards.
  const testing_support::RunResult run = RunWith(
      c.args,
      {"XDG_RUNTIME_DIR=" + folder_.string(), "HOME=" + folder_.string(),
       "PULSE_SERVER=unix:" + (folder_ / "pulse" / "native").string(),
       "SDL_AUDIODRIVER=", "ALSA_CONFIG_PATH=/dev/null", "PIPEWIRE_REMOTE", "PIPEWIRE_RUNTIME_DIR"},
      folder_);
  if (server && c.status != 0) {
    server->Signal(SIGCONT);
  }
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "fmnoise: " + c.said + "\n");
}

const auto kNothing = [](SoundServer&) {};

INSTANTIATE_TEST_SUITE_P(
    AudioDevices, NoDevicesTest,
    ::testing::Values(
        NoDevicesCase{"NoSoundServerAndNoCard",
                      std::nullopt,
                      kNothing,
                      {"--list-audio-devices"},
                      0,
                      "no audio devices: no sound server answers (neither PipeWire nor "
                      "PulseAudio), and SDL's alsa driver has none"},
        NoDevicesCase{"AServerWithoutSinks",
                      SoundServer::Kind::kPulseAudio,
                      [](SoundServer& server) { server.Pactl("unload-module module-null-sink"); },
                      {"--list-audio-devices"},
                      0,
                      "no audio devices: the PulseAudio server has no sinks"},
        NoDevicesCase{"AStoppedServer",
                      SoundServer::Kind::kPulseAudio,
                      [](SoundServer& server) { server.Signal(SIGSTOP); },
                      {"--list-audio-devices"},
                      1,
                      "no audio devices: the sound server did not answer in 3 s"},
        NoDevicesCase{"ADeviceOfAStoppedServer",
                      SoundServer::Kind::kPulseAudio,
                      [](SoundServer& server) { server.Signal(SIGSTOP); },
                      {"--audio-device", "x", "--headless"},
                      1,
                      "--audio-device x: the sound server did not answer in 3 s"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
