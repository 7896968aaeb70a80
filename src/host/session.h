// One run of the program on the emulated PC, whatever front end drives it: the PC built from
// the options, the recordings attached, the program run to its end however it ends, the
// recordings completed.
#pragma once

#include <atomic>
#include <memory>

#include "host/key_recorder.h"
#include "host/recordings.h"
#include "machine/emulated_pc.h"
#include "machine/opl_core.h"

namespace host {

// Exit statuses of the host process.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // error stop, or an output that could not be written
inline constexpr int kExitUsage = 2;    // bad command line

struct SessionOptions {
  double speed = 1.0;
  const machine::OplCoreType* opl = &machine::DefaultOplCore();
  RecordingOptions recordings;
  std::optional<std::filesystem::path> record_keys;
};

class Session {
 public:
  Session(const SessionOptions& options, machine::HostLink& host);

  machine::EmulatedPc& pc() { return *pc_; }
  Recordings& recordings() { return recordings_; }
  // Safe from a signal handler or another thread: the program stops at its next machine
  // operation, and the run ends with this status.
  void SwitchOff(int exit_status);

  // Runs the program to its end; gives the process's exit status so far.
  int Run();
  // Whether the program ended by itself (through EndProgram or its error stop).
  bool program_ended() const { return program_ended_; }
  // Completes every recording; gives the final exit status.
  int Finish(int status);

 private:
  std::unique_ptr<machine::EmulatedPc> pc_;
  Recordings recordings_;
  std::unique_ptr<KeyRecorder> key_recorder_;
  std::atomic<int> switch_off_status_ = kExitOk;
  bool program_ended_ = false;
};

}  // namespace host
