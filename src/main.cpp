// fmnoise: the command line read into a plan, carried out by the front end it names; a run
// that cannot begin is its one line.
#include <new>
#include <string>
#include <vector>

#include "host/command_line/command_line.h"
#include "host/platform/messages.h"
#include "host/platform/signals.h"
#include "host/platform/standard_output.h"
#include "host/run/exit_status.h"

int main(int argc, char** argv) {
  host::IgnoreFileSizeSignal();
  const host::CommandLine line = host::ReadCommandLine({argv + 1, argv + argc});
  for (const std::string& note : line.notes) {
    host::Say(note);
  }
  if (!line.exit_status) {
    try {
      return line.front_end->run(line.plan);
    } catch (const host::CannotRun& refusal) {
      host::Say(refusal.what());
      return host::kExitFailure;
    } catch (const std::bad_alloc&) {
      // Everything the run held is gone by now, the files it was making removed.
      host::Say(host::kOutOfMemoryLine);
      return host::kExitFailure;
    }
  }
  if (*line.exit_status != host::kExitOk) {
    host::Say(line.message);
    return *line.exit_status;
  }
  // --help, --version and --list-audio-devices: their text is an output like any other.
  if (const auto error = host::WriteStandardOutput(line.message)) {
    host::Say("cannot write to standard output: " + *error);
    return host::kExitFailure;
  }
  return host::kExitOk;
}
