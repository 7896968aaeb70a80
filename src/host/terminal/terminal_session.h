// The terminal front end: the picture drawn in the terminal (terminal_screen.h), keys read raw
// (terminal_input.h), sound through the audio device when there is one, at most 30 updates a
// second. The terminal is put back as it was on every way out: the end, an error stop, Ctrl+\,
// SIGTERM, SIGHUP.
#pragma once

#include "host/run/run_plan.h"

namespace host {

// Whether standard input and output are both terminals.
bool TerminalAvailable();

int RunTerminal(const RunPlan& plan);

}  // namespace host
