// The palette flash of an impact: three times the ground brightens and the background lights
// up grey and fades, with dark pauses in between. Only palette entries 0 (background) and 2
// (ground) change; no pixel is redrawn. Each palette change sits next to a retrace wait.
//
// A step comes every 10 passes; a phase lasts 10 steps. A lit phase lights up, fades the
// background through levels 30..22 in nine steps and ends dark.
#pragma once

#include "program/cells.h"
#include "program/display/frame_buffer.h"

namespace display {

class ImpactFlash {
 public:
  ImpactFlash(program::SharedCells& shared, FrameBuffer& frame_buffer)
      : shared_(shared), frame_buffer_(frame_buffer) {}

  // One pass of a running flash.
  void StepImpactFlash();

  Number flashLit = 0;         // 0 dark, 1 lit
  Number flashPhaseTimer = 0;  // steps left in the current phase
  Number flashDivider = 0;     // passes left until the next step
  Number flashRed = 0;         // the background's levels for the next fade step
  Number flashGreen = 0;
  Number flashBlue = 0;

 private:
  program::SharedCells& shared_;
  FrameBuffer& frame_buffer_;
};

}  // namespace display
