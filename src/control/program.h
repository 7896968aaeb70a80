// The demonstration program: start-up, the main loop with its pass schedule, and the exit.
//
// The program owns the order of everything; the subsystems never call it back. It reaches the
// PC only through the machine interface.
#pragma once

#include "control/shared_cells.h"
#include "display/faller.h"
#include "display/frame_buffer.h"
#include "display/impact_flash.h"
#include "fm/noise_voice.h"
#include "fm/register_access.h"
#include "fm/register_programme.h"
#include "helppage/help_page.h"
#include "machine/machine.h"

namespace control {

class Program {
 public:
  explicit Program(machine::Machine& machine);

  // Start-up, the main loop until an exit key, the exit sequence. The program ends through
  // EndProgram, so Run leaves only by the machine's ProgramEnded.
  void Run();

  void StartUp();
  // Runs passes until the key at a loop head is "X" or Esc.
  void MainLoop();
  void ExitSequence();
  // One pass after its key read (the first pass has none): noise, impact, pause, flash, faller.
  void PassSchedule();

  program::SharedCells shared;
  fm::RegisterAccess registers;
  fm::RegisterProgramme programme;
  fm::NoiseVoice noise;
  display::FrameBuffer frame_buffer;
  display::Faller faller;
  display::ImpactFlash flash;
  helppage::HelpPage help_page;

 private:
  // "a".."z" to "A".."Z", through regIndex as scratch.
  void FoldCase();

  machine::Machine& machine_;
};

}  // namespace control
