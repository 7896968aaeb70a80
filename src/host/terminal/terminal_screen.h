// Draws frames on a terminal with 24-bit colour: mode 13h as upper-half-block characters (two
// pixel rows a cell, the upper in the foreground colour, the lower in the background), fitted
// to the terminal at 4:3 and centred; the text modes as their 80x25 characters in their colours.
// Only the cells that changed since the last drawing are written again.
#pragma once

#include <string>
#include <vector>

#include "host/live/live_link.h"

namespace host {

class TerminalScreen {
 public:
  // A terminal of columns x rows; everything is drawn anew.
  void Resize(int columns, int rows);
  // The bytes that bring the terminal from what it shows to `frame`.
  std::string Draw(const LiveFrame& frame);

 private:
  struct Cell {
    char32_t glyph = U' ';
    machine::Rgb foreground;
    machine::Rgb background;
    bool operator==(const Cell&) const = default;
  };
  std::vector<Cell> Compose(const LiveFrame& frame) const;

  int columns_ = 80;
  int rows_ = 24;
  std::vector<Cell> shown_;  // empty: nothing known, draw everything
};

}  // namespace host
