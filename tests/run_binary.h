// Runs the fmnoise binary with an argument vector and collects what it printed.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// The --keys value that reads a key script file. (Built from the path's own string: GCC 12's
// -O3 reports a false overlap for "@" + a temporary string, GCC bug 105329.)
inline std::string KeysFrom(const std::filesystem::path& file) {
  return "@" + file.native();
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

// What a shell command line of the test tools (ffprobe, tmux, ...) printed.
inline std::string CommandOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
      output.append(chunk, got);
    }
    ::pclose(pipe);
  }
  return output;
}

// The number of frames of a sound file, through libsndfile; 0 when it cannot be read.
inline std::uint64_t SoundFrames(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    return 0;
  }
  sf_close(file);
  return static_cast<std::uint64_t>(info.frames);
}

// A fresh empty folder for one test's files.
inline std::filesystem::path TestFolder(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("fmnoise-test-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// The strings as the null-terminated array that posix_spawn takes; they must outlive it.
inline std::vector<char*> NullTerminated(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) {
    pointers.push_back(s.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// Starts fmnoise in the background, its output into the folder's stdout.txt and stderr.txt;
// through `wrapper` when one is given (a program on the PATH and its options, such as prlimit's
// limits), which runs fmnoise with the arguments after its own.
inline pid_t StartFmnoise(const std::vector<std::string>& args, const std::filesystem::path& folder,
                          const std::vector<std::string>& wrapper = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (folder / "stdout.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (folder / "stderr.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> argv_strings = wrapper;
  argv_strings.push_back(FMNOISE_BINARY);
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv = NullTerminated(argv_strings);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv_strings[0].c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for a started fmnoise; its exit status, or -1 when a signal ended it.
inline int WaitForFmnoise(pid_t pid) {
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

inline RunResult RunFmnoise(const std::vector<std::string>& args,
                            const std::filesystem::path& folder) {
  const std::filesystem::path out_path = folder / "stdout.txt";
  const std::filesystem::path err_path = folder / "stderr.txt";
  RunResult result;
  result.status = WaitForFmnoise(StartFmnoise(args, folder));
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return result;
}

}  // namespace testing_support
