// The terminal front end: the picture drawn in the terminal (terminal_screen.h), keys read raw
// (terminal_input.h), sound through SDL's audio device when there is one, at most 30 updates a
// second. The terminal is put back as it was on every way out: the end, an error stop, Ctrl+\,
// SIGTERM, SIGHUP.
#pragma once

#include <optional>

#include "host/session.h"

namespace host {

struct TerminalOptions {
  SessionOptions session;
  std::optional<std::uint64_t> stop_time_ns;  // --seconds: Esc at this virtual time
  std::optional<std::uint64_t> stop_pass;     // --passes: Esc before this pass's key read
  bool mute = false;
};

// Whether standard input and output are both terminals.
bool TerminalAvailable();

int RunTerminal(const TerminalOptions& options);

}  // namespace host
