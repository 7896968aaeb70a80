// Ctrl-C, SIGTERM and SIGHUP switch the emulated PC off, so that the run ends at the program's
// next machine operation and every recording is finalized; the process then exits with the
// shell's status for the signal, 128 + its number.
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
  // Installs the handlers for SIGINT, SIGTERM and SIGHUP for as long as the object lives.
  explicit PowerSwitchOnSignals(PowerSwitch& power);
  ~PowerSwitchOnSignals();
  PowerSwitchOnSignals(const PowerSwitchOnSignals&) = delete;
  PowerSwitchOnSignals& operator=(const PowerSwitchOnSignals&) = delete;
};

}  // namespace host
