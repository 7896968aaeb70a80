// The page of notes on programming the FM chip, printed after the demonstration.
#pragma once

#include "control/shared_cells.h"
#include "machine/machine.h"

namespace helppage {

class HelpPage {
 public:
  HelpPage(machine::Machine& machine, program::SharedCells& shared)
      : machine_(machine), shared_(shared) {}

  void PrintHelpPage();

 private:
  [[maybe_unused]] machine::Machine& machine_;
  [[maybe_unused]] program::SharedCells& shared_;
};

}  // namespace helppage
