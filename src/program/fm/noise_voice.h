// Voice 0 as a noise source. Every pass rewrites its frequency three times while the note
// sounds: a wholly random frequency, a random low byte at block 0, and one step of a slow
// sweep. An impact keys the voice off and on, which restarts its envelope.
//
// Register 0xB0 of voice 0:
//
//   bit  7 6   5        4 3 2    1 0
//        - -   key-on   block    frequency number bits 9..8
//
// Register 0xA0 holds the frequency number's bits 7..0.
#pragma once

#include "program/cells.h"
#include "program/fm/register_access.h"

namespace fm {

class NoiseVoice {
 public:
  NoiseVoice(machine::Machine& machine, program::SharedCells& shared, RegisterAccess& access)
      : machine_(machine), shared_(shared), access_(access) {}

  // The six frequency writes of one pass; four draws from the random sequence.
  void NoisePass();
  // Restarts the note and starts (or extends) the impact flash.
  void ImpactTrigger();

  // The sweep's frequency number for the next pass, 0..1023.
  Number sweepFnum = 0;
  // The halves of sweepFnum for one pass's sweep writes.
  Number sweepHigh = 0;
  Number sweepLow = 0;

 private:
  machine::Machine& machine_;
  program::SharedCells& shared_;
  RegisterAccess& access_;
};

}  // namespace fm
