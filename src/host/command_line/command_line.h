// The command line: its options made from the tables of front ends, cores and outputs, read
// into one plan of the run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/command_line/front_ends.h"
#include "host/run/run_plan.h"

namespace host {

// The command line's own answers beside --help and --version, which run nothing.
struct CommandLineAction {
  std::string_view name;
  std::string_view help;
};
inline constexpr CommandLineAction kListAudioDevices = {
    "--list-audio-devices", "List the audio devices, one a line, and end"};

struct CommandLine {
  // Set when the command line is the whole answer: --help, --version or --list-audio-devices
  // (status 0, the text for standard output), or a line that cannot be run (its one line for
  // standard error).
  std::optional<int> exit_status;
  std::string message;
  // Otherwise the run to carry out, and by which front end. Either way, the lines to say on
  // standard error first (beside --list-audio-devices, that there are none; before a run, what
  // it will write).
  const FrontEnd* front_end = nullptr;
  RunPlan plan;
  std::vector<std::string> notes;
};

// Reads the arguments after the program's name. Apart from reading a key script file, the only
// thing it does is make the folder of --frames, once everything else has been found good.
CommandLine ReadCommandLine(const std::vector<std::string>& args);

}  // namespace host
