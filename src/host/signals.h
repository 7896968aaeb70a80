// Ctrl-C and SIGTERM switch the emulated PC off, so that the run ends at the program's next
// machine operation and every recording is finalized.
#pragma once

#include "machine/emulated_pc.h"

namespace host {

class PowerSwitchOnSignals {
 public:
  // Installs the handlers for SIGINT and SIGTERM for as long as the object lives.
  explicit PowerSwitchOnSignals(machine::EmulatedPc& pc);
  ~PowerSwitchOnSignals();
  PowerSwitchOnSignals(const PowerSwitchOnSignals&) = delete;
  PowerSwitchOnSignals& operator=(const PowerSwitchOnSignals&) = delete;

  // The signal that switched the PC off, or 0.
  int signal_number() const;
};

}  // namespace host
