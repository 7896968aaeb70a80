// A headless run: the emulated PC at full speed, keys from a script, outputs to files, the
// final text screen to standard output.
#pragma once

#include <cstdint>
#include <optional>

#include "host/key_script.h"
#include "host/session.h"

namespace host {

struct RunOptions {
  KeyScript keys;
  std::optional<std::uint64_t> stop_time_ns;  // Esc at this virtual time
  std::optional<std::uint64_t> stop_pass;     // Esc before this pass's key read
  SessionOptions session;
};

// Runs the program to its end and gives the process's exit status.
int RunHeadless(const RunOptions& options);

}  // namespace host
