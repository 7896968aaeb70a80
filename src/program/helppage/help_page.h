// The page of notes on programming the FM chip, printed on the text screen after the
// demonstration: a banner, the three-step recipe for the noise with the register programme as
// a table in hexadecimal, and how to write one register. The page never places the cursor; its
// layout follows from its texts, its ends of line and the console's fit and wrap rules.
#pragma once

#include "machine/machine.h"
#include "program/cells.h"
#include "program/fm/register_programme.h"

namespace helppage {

using program::Number;
using program::Text;

class HelpPage {
 public:
  HelpPage(machine::Machine& machine, program::SharedCells& shared,
           fm::RegisterProgramme& programme)
      : machine_(machine), shared_(shared), programme_(programme) {}

  void PrintHelpPage();
  void PrintBanner();
  void PrintNoiseRecipe();
  void PrintRegisterNotes();
  // The display register list as "RR VV  " pairs: five on the prompt's line, nine on the next.
  void PrintRegisterTable();
  // regIndex in two or more upper-case hexadecimal digits, into hexText.
  void HexByte();

  Number tableColumn = 0;  // pairs printed on the table's current line
  Text regHex;
  Text valueHex;
  Text hexText;

 private:
  // One text, then an end of line.
  void PrintLine(const Text& text);

  machine::Machine& machine_;
  program::SharedCells& shared_;
  fm::RegisterProgramme& programme_;
};

}  // namespace helppage
