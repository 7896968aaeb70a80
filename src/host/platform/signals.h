// The terminating signals (SIGINT from Ctrl-C, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE) switch the
// emulated PC off, so that the run ends at the program's next machine operation and every
// recording is finalized; the process then exits with the shell's status for the signal,
// 128 + its number.
//
// The handlers are in place before the first output is made and until the last is finalized.
// A signal that comes while the recordings are being finished, or a second one, asks to finish
// at once: a recording that waits for another program (the video encoder) stops it and is
// dropped, the others are finished as they are (which takes no time), and nothing is left
// under a temporary name.
#pragma once

namespace host {

// What a signal switches off. It is called from the signal handler: it may only store.
class PowerSwitch {
 public:
  virtual ~PowerSwitch() = default;
  virtual void SwitchOff(int exit_status) = 0;
};

class PowerSwitchOnSignals {
 public:
  // Installs the handlers for as long as the object lives.
  PowerSwitchOnSignals();
  ~PowerSwitchOnSignals();
  PowerSwitchOnSignals(const PowerSwitchOnSignals&) = delete;
  PowerSwitchOnSignals& operator=(const PowerSwitchOnSignals&) = delete;

  // From now on a signal switches `power` off; one that came before does so at once.
  void Attach(PowerSwitch& power);
  // The run is over and its recordings are being finished: a signal now asks to finish at once.
  void Finishing();
  // The status of the first signal, 128 + its number, or 0 when none came.
  int signalled_status() const;
};

// Whether a signal asked to finish at once.
bool FinishAtOnce();

// A write past the file-size limit (RLIMIT_FSIZE) fails with EFBIG, an output error like a full
// disk, instead of SIGXFSZ killing the process with its files half-written.
void IgnoreFileSizeSignal();

}  // namespace host
