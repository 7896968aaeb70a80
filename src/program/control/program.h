// The demonstration program: start-up, the main loop with its pass schedule, and the exit.
//
// The program owns the order of everything; the subsystems never call it back. It reaches the
// PC only through the machine interface.
#pragma once

#include "machine/machine.h"
#include "program/cells.h"
#include "program/display/faller.h"
#include "program/display/frame_buffer.h"
#include "program/display/impact_flash.h"
#include "program/fm/noise_voice.h"
#include "program/fm/register_access.h"
#include "program/fm/register_programme.h"
#include "program/helppage/help_page.h"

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
