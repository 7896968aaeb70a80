// Drawing primitives of the 320x200 256-colour display (mode 13h): one byte a pixel at
// segment 0xA000, rows of 320 bytes top to bottom; the DAC's palette through ports 0x3C8
// (entry index) and 0x3C9 (red, green, blue in turn, 6-bit levels); the vertical retrace
// seen in bit 3 of the input status port 0x3DA.
#pragma once

#include "machine/machine.h"
#include "machine/vga_ports.h"
#include "program/cells.h"

namespace display {

using program::Number;

inline constexpr int kScreenWidth = 320;
inline constexpr Number kBackgroundEntry = 0;  // also the colour that erases the falling object
inline constexpr Number kGroundEntry = 2;
inline constexpr Number kGroundTopRow = 150;  // the ground fills rows 150..199
inline constexpr Number kGroundLevel = 14;    // green level of the ground: (0,14,0) dark green

class FrameBuffer {
 public:
  FrameBuffer(machine::Machine& machine, program::SharedCells& shared)
      : machine_(machine), shared_(shared) {}

  // Stores plotColour at row plotY, column plotX. No clipping: column 320 is column 0 of the
  // next row.
  void PlotPixel();
  // One palette entry, the index first.
  void SetPaletteEntry(Number index, Number red, Number green, Number blue);
  // Sets the ground's colour and paints rows 150..199, column by column.
  void DrawGround();
  // Returns once a read of the status port shows the vertical retrace (at once when retrace
  // waits are switched off).
  void WaitVerticalRetrace();

 private:
  machine::Machine& machine_;
  program::SharedCells& shared_;
};

}  // namespace display
