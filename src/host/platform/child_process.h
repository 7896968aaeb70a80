// Another program run beside fmnoise (the video encoder): started with an argument vector, no
// shell, in its own process group so that a Ctrl-C meant for fmnoise leaves it to finish its
// work. Its standard output goes nowhere, what it says on standard error is kept for fmnoise to
// quote; its standard input is fed by Write (through a socket, so that a program that stops
// reading gives an error, not a SIGPIPE), or nothing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class ChildProcess {
 public:
  // Starts `program`, found on PATH, with `args`; not started() when it cannot be.
  ChildProcess(const std::string& program, const std::vector<std::string>& args, bool with_input);
  // A program still running when the object goes is stopped: its work is not wanted.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // All of `bytes` into its standard input; false once it takes no more.
  bool Write(std::span<const std::uint8_t> bytes);
  // Closes its input and waits for it to end: whether it ended with status 0. A signal that
  // asks fmnoise to finish at once (signals.h) stops the program and the wait.
  bool Wait();
  // The last line it wrote on standard error, once it has ended.
  std::string last_words() const;

 private:
  int pid_ = -1;
  int input_ = -1;             // the socket's end on our side
  std::FILE* said_ = nullptr;  // its standard error
};

// Whether a program of this name can be found on PATH.
bool ProgramOnPath(std::string_view program);

}  // namespace host
