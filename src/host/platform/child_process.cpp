#include "host/platform/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "host/platform/signals.h"

extern char** environ;

namespace host {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           bool with_input) {
  int fds[2] = {-1, -1};
  if (with_input && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (with_input) {
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  said_ = std::tmpfile();
  if (said_ != nullptr) {
    posix_spawn_file_actions_adddup2(&actions, ::fileno(said_), 2);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);

  std::vector<std::string> argv_strings{program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_strings) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  pid_ = pid;
  if (with_input) {
    ::close(fds[0]);
    input_ = fds[1];
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    ::kill(-pid_, SIGKILL);
  }
  Wait();
  if (said_ != nullptr) {
    std::fclose(said_);
  }
}

std::string ChildProcess::last_words() const {
  std::string said;
  if (said_ != nullptr) {
    std::rewind(said_);
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, said_)) > 0;) {
      said.append(chunk, got);
    }
  }
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) {
    said.pop_back();
  }
  return said.substr(said.find_last_of('\n') + 1);
}

bool ChildProcess::Write(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = input_ >= 0 ? ::send(input_, next, left, MSG_NOSIGNAL) : -1;
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

bool ChildProcess::Wait() {
  if (input_ >= 0) {
    ::close(input_);
    input_ = -1;
  }
  if (pid_ <= 0) {
    return false;
  }
  int status = 0;
  pid_t waited = 0;
  for (;;) {
    if (FinishAtOnce()) {
      ::kill(-pid_, SIGKILL);
    }
    waited = ::waitpid(pid_, &status, 0);
    if (waited >= 0 || errno != EINTR) {
      break;
    }
  }
  pid_ = -1;
  return waited > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool ProgramOnPath(std::string_view program) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "";
  while (!folders.empty()) {
    const std::size_t colon = folders.find(':');
    const std::filesystem::path candidate =
        std::filesystem::path(folders.substr(0, colon)) / program;
    if (::access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    folders = colon == std::string_view::npos ? "" : folders.substr(colon + 1);
  }
  return false;
}

}  // namespace host
