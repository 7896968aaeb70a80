// Voice 0 as a noise source: its frequency rewritten on every pass, retriggered on impact.
#pragma once

#include "control/shared_cells.h"
#include "fm/register_access.h"

namespace fm {

class NoiseVoice {
 public:
  NoiseVoice(machine::Machine& machine, program::SharedCells& shared, RegisterAccess& access)
      : machine_(machine), shared_(shared), access_(access) {}

  // The six frequency writes of one pass.
  void NoisePass();
  // Restarts the note and starts the impact flash.
  void ImpactTrigger();

 private:
  [[maybe_unused]] machine::Machine& machine_;
  [[maybe_unused]] program::SharedCells& shared_;
  [[maybe_unused]] RegisterAccess& access_;
};

}  // namespace fm
