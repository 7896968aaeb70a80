// Drawing primitives of the 320x200 256-colour display: pixels, palette, ground, retrace wait.
#pragma once

#include "control/shared_cells.h"
#include "machine/machine.h"

namespace display {

class FrameBuffer {
 public:
  FrameBuffer(machine::Machine& machine, program::SharedCells& shared)
      : machine_(machine), shared_(shared) {}

  // Paints the ground across the bottom rows.
  void DrawGround();

 private:
  [[maybe_unused]] machine::Machine& machine_;
  [[maybe_unused]] program::SharedCells& shared_;
};

}  // namespace display
