// A headless run: the emulated PC at full speed, keys from a script, outputs to files, the
// final text screen to standard output.
#pragma once

#include <cstdint>
#include <optional>

#include "host/key_script.h"
#include "host/recordings.h"
#include "machine/opl_core.h"

namespace host {

struct RunOptions {
  KeyScript keys;
  std::optional<std::uint64_t> stop_time_ns;  // Esc at this virtual time
  std::optional<std::uint64_t> stop_pass;     // Esc before this pass's key read
  double speed = 1.0;
  machine::OplCoreKind opl = machine::OplCoreKind::Nuked;
  RecordingOptions recordings;
};

// Exit statuses of the host process.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // error stop, or an output that could not be written
inline constexpr int kExitUsage = 2;    // bad command line

// Runs the program to its end and gives the process's exit status.
int RunHeadless(const RunOptions& options);

}  // namespace host
