// A sound server of a test's own, as Debian 12 installs it, in the test's folder (its clients'
// XDG_RUNTIME_DIR and HOME), so that no desktop's server is touched:
//   pulseaudio      the PulseAudio daemon alone (no default script: the native protocol and a
//                   48 kHz null sink "test", described "Null Output");
//   pipewire        pipewire, pipewire-pulse and wireplumber on a D-Bus session bus of their
//                   own, the null sink "test" made through pipewire-pulse as a desktop's pactl
//                   would, described as PulseAudio's is, and made the default;
//   pipewire-alone  pipewire and pipewire-pulse without the session manager (wireplumber) that
//                   links a new stream to a sink: a stream's opening waits for it.
// The sink's monitor can be recorded, and the server killed, stopped and continued.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "run_binary.h"

namespace testing_support {

class SoundServer {
 public:
  enum class Kind { kPulseAudio, kPipeWire, kPipeWireAlone };

  // The programs a kind needs, all on PATH.
  static bool Installed(Kind kind) {
    std::vector<std::string> programs = {"pactl", "parec"};
    if (kind == Kind::kPulseAudio) {
      programs.push_back("pulseaudio");
    } else {
      programs.insert(programs.end(), {"dbus-daemon", "pipewire", "pipewire-pulse"});
      if (kind == Kind::kPipeWire) {
        programs.push_back("wireplumber");
      }
    }
    for (const std::string& program : programs) {
      if (std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) != 0) {
        return false;
      }
    }
    return true;
  }

  SoundServer(Kind kind, std::filesystem::path folder) : kind_(kind), folder_(std::move(folder)) {}
  ~SoundServer() {
    if (recorder_ > 0) {
      End(recorder_);
    }
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) {
      End(*it);
    }
  }
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  // What a client of it needs. SDL_AUDIODRIVER is set empty, which names no driver: fmnoise
  // chooses its way out as it does where nothing is set. ALSA, read with no configuration at
  // all, has no device whatever the machine's sound cards: where the server is gone, nothing
  // plays on the machine's own card instead.
  std::vector<std::string> Env() const {
    std::vector<std::string> env = {
        "PULSE_SERVER=unix:" + (folder_ / "pulse" / "native").string(), "HOME=" + folder_.string(),
        "XDG_RUNTIME_DIR=" + folder_.string(), "SDL_AUDIODRIVER=", "ALSA_CONFIG_PATH=/dev/null"};
    if (kind_ != Kind::kPulseAudio) {
      env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (folder_ / "bus").string());
    }
    return env;
  }

  // Starts the server and, where there is a session manager, makes its sink the default; false
  // when it did not come up.
  bool Start() {
    using namespace std::chrono_literals;
    if (kind_ == Kind::kPulseAudio) {
      server_ = Keep(Launch({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                             "--load=module-native-protocol-unix",
                             "--load=module-null-sink sink_name=test rate=48000"}));
      return Ready();
    }
    Keep(Launch({"dbus-daemon", "--session", "--nofork",
                 "--address=unix:path=" + (folder_ / "bus").string()}));
    for (int i = 0; i < 100 && !std::filesystem::exists(folder_ / "bus"); ++i) {
      std::this_thread::sleep_for(50ms);
    }
    server_ = Keep(Launch({"pipewire"}));
    Keep(Launch({"pipewire-pulse"}));
    if (!Ready()) {
      return false;
    }
    if (kind_ == Kind::kPipeWireAlone) {
      return true;
    }
    return LinkStreams();
  }

  // For a server without a session manager: the session manager, with the null sink "test" as
  // its default sink; false when it does not come up.
  bool LinkStreams() {
    using namespace std::chrono_literals;
    Keep(Launch({"wireplumber"}));
    // PipeWire's stand-in would make up a description of its own.
    Pactl(
        "load-module module-null-sink sink_name=test "
        R"("sink_properties='device.description=\"Null Output\"'")");
    Pactl("set-default-sink test");
    // The session manager takes the sink as the default once it has seen it, and from then on
    // links a new stream to it.
    for (int i = 0; i < 100; ++i) {
      if (Pactl("get-default-sink") == "test\n") {
        return true;
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // What pactl prints for these arguments (the test's own words, no user's).
  std::string Pactl(const std::string& args) const {
    std::string command = "env";
    for (const std::string& setting : Env()) {
      command += " '" + setting + "'";
    }
    return CommandOutput(command + " pactl " + args + " 2>/dev/null");
  }

  // The server's own process, for a test to end or stop and continue.
  void Signal(int signal_number) const { ::kill(server_, signal_number); }

  // Records the monitor's first channel into FILE from now on, in 16-bit stereo at 48 kHz,
  // asking for a latency longer than the stream's period, which a monitor would pass to its
  // sink. Returns once the recording has begun: a null sink with nothing to play plays its
  // silence two seconds at a time, and what comes in that while waits for it to end.
  void Record(const std::filesystem::path& file) {
    using namespace std::chrono_literals;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    recorder_ = Launch({"parec", "-d", "test.monitor", "--raw", "--format=s16le", "--rate=48000",
                        "--channels=2", "--latency-msec=100"},
                       fd);
    ::close(fd);
    for (int i = 0; i < 100 && std::filesystem::file_size(file) == 0; ++i) {
      std::this_thread::sleep_for(50ms);
    }
  }

  // Ends the recording; its first channel.
  std::vector<std::int16_t> Recorded(const std::filesystem::path& file) {
    using namespace std::chrono_literals;
    std::this_thread::sleep_for(300ms);
    End(recorder_);
    recorder_ = -1;
    const std::string raw = ReadFile(file);
    std::vector<std::int16_t> first(raw.size() / 4);
    for (std::size_t i = 0; i < first.size(); ++i) {
      std::memcpy(&first[i], raw.data() + 4 * i, 2);
    }
    return first;
  }

 private:
  // Starts a program with the clients' settings; its output to output_fd, or to a log of its
  // own in the folder.
  pid_t Launch(const std::vector<std::string>& args, int output_fd = -1) {
    const std::string log = (folder_ / (args[0] + ".log")).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output_fd >= 0) {
      posix_spawn_file_actions_adddup2(&actions, output_fd, 1);
    } else {
      posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                       0644);
    }
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    std::vector<std::string> env = Env();
    env.push_back("PATH=" + std::string(std::getenv("PATH")));
    std::vector<std::string> strings = args;
    std::vector<char*> argv = NullTerminated(strings);
    std::vector<char*> envp = NullTerminated(env);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
      pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // A process of the server's, ended with it.
  pid_t Keep(pid_t pid) {
    if (pid > 0) {
      processes_.push_back(pid);
    }
    return pid;
  }

  // Whether a PulseAudio client is answered, within five seconds.
  bool Ready() const {
    using namespace std::chrono_literals;
    for (int i = 0; i < 100; ++i) {
      if (Pactl("info").find("Server Name") != std::string::npos) {
        return true;
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // Ends a process of the server's, stopped or not.
  static void End(pid_t pid) {
    ::kill(pid, SIGCONT);
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
  }

  Kind kind_;
  std::filesystem::path folder_;
  std::vector<pid_t> processes_;  // in the order started
  pid_t server_ = -1;
  pid_t recorder_ = -1;
};

}  // namespace testing_support
