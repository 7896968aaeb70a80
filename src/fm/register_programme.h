// The register programme that makes voice 0 a noise voice, held as a table of text items.
#pragma once

#include "control/shared_cells.h"
#include "fm/register_access.h"

namespace fm {

class RegisterProgramme {
 public:
  RegisterProgramme(machine::Machine& machine, program::SharedCells& shared, RegisterAccess& access)
      : machine_(machine), shared_(shared), access_(access) {}

  // Writes the programme's (register, value) pairs to the chip.
  void LoadRegisterProgramme();

 private:
  [[maybe_unused]] machine::Machine& machine_;
  [[maybe_unused]] program::SharedCells& shared_;
  [[maybe_unused]] RegisterAccess& access_;
};

}  // namespace fm
