// The palette flash of an impact.
#pragma once

#include "control/shared_cells.h"
#include "display/frame_buffer.h"

namespace display {

class ImpactFlash {
 public:
  ImpactFlash(program::SharedCells& shared, FrameBuffer& frame_buffer)
      : shared_(shared), frame_buffer_(frame_buffer) {}

  void StepImpactFlash();

 private:
  [[maybe_unused]] program::SharedCells& shared_;
  [[maybe_unused]] FrameBuffer& frame_buffer_;
};

}  // namespace display
