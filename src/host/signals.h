// Ctrl-C, SIGTERM and SIGHUP switch the emulated PC off, so that the run ends at the program's next
// machine operation and every recording is finalized; the process then exits with the shell's
// status for the signal, 128 + its number.
#pragma once

#include "host/session.h"

namespace host {

class PowerSwitchOnSignals {
 public:
  // Installs the handlers for SIGINT, SIGTERM and SIGHUP for as long as the object lives.
  explicit PowerSwitchOnSignals(Session& session);
  ~PowerSwitchOnSignals();
  PowerSwitchOnSignals(const PowerSwitchOnSignals&) = delete;
  PowerSwitchOnSignals& operator=(const PowerSwitchOnSignals&) = delete;
};

}  // namespace host
