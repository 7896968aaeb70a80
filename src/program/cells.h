// The program's cells that more than one subsystem reads or writes.
//
// Every numeric cell is a single-precision number and every text a byte string; all start at 0
// or empty when the program starts.
#pragma once

#include <string>

namespace program {

using Number = float;
using Text = std::string;

inline const Text kEscText(1, '\x1B');    // the key text of Esc
inline const Text kEnterText(1, '\x0D');  // the key text of Enter
inline const Text kImpactKeyText = "K";   // the key text that raises an impact

struct SharedCells {
  // Operands of every FM register access; regIndex doubles as a scratch number for the key
  // folding, the retrace wait and the help page, each of which sets it before reading it.
  Number regIndex = 0;
  Number regValue = 0;
  // The key of the current pass, after case folding; "" when none was waiting.
  Text keyText;
  // "K" from a landing of the falling object until the next impact trigger.
  Text impactPending;
  // -1 while an impact flash runs; the flash's count of lit-phase ends still to come.
  Number flashActive = 0;
  Number flashCycles = 0;
  // 1 while no new falling object may be spawned.
  Number spawnPaused = 0;
  // Non-zero: the impact flash waits for the display's vertical retrace.
  Number retraceSync = 0;
  // Operands of the pixel store.
  Number plotX = 0;
  Number plotY = 0;
  Number plotColour = 0;
  // The read position in the text item table, and the (register, value) pair last read there.
  Number dataCursor = 0;
  Text regText;
  Text valueText;
};

}  // namespace program
