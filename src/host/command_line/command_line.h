// The command line: its options made from the tables of front ends, cores and outputs, read
// into one plan of the run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/command_line/front_ends.h"
#include "host/run/run_plan.h"

namespace host {

struct CommandLine {
  // Set when the command line is the whole answer: --help or --version (status 0, the text for
  // standard output), or a line that cannot be run (its one line for standard error).
  std::optional<int> exit_status;
  std::string message;
  // Otherwise the run to carry out, and by which front end.
  const FrontEnd* front_end = nullptr;
  RunPlan plan;
};

// Reads the arguments after the program's name. Apart from reading a key script file, the only
// thing it does is make the folder of --frames, once everything else has been found good.
CommandLine ReadCommandLine(const std::vector<std::string>& args);

}  // namespace host
