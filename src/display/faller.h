// The falling object: spawn, fall, landing and respawn delay.
#pragma once

#include "control/shared_cells.h"
#include "display/frame_buffer.h"

namespace display {

class Faller {
 public:
  Faller(machine::Machine& machine, program::SharedCells& shared, FrameBuffer& frame_buffer)
      : machine_(machine), shared_(shared), frame_buffer_(frame_buffer) {}

  void SpawnFaller();
  void StepFaller();
  void RespawnTick();

 private:
  [[maybe_unused]] machine::Machine& machine_;
  [[maybe_unused]] program::SharedCells& shared_;
  [[maybe_unused]] FrameBuffer& frame_buffer_;
};

}  // namespace display
