// fmnoise: the command line read into a plan, carried out by the front end it names; a run
// that cannot begin is its one line.
#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/command_line/command_line.h"
#include "host/run/exit_status.h"

int main(int argc, char** argv) {
  const host::CommandLine line = host::ReadCommandLine({argv + 1, argv + argc});
  if (line.exit_status) {
    if (*line.exit_status == host::kExitOk) {
      fmt::print("{}", line.message);
    } else {
      fmt::print(stderr, "fmnoise: {}\n", line.message);
    }
    return *line.exit_status;
  }
  try {
    return line.front_end->run(line.plan);
  } catch (const host::CannotRun& refusal) {
    fmt::print(stderr, "fmnoise: {}\n", refusal.what());
    return host::kExitFailure;
  }
}
