// Draws frames on a terminal in the colours it has: mode 13h as upper-half-block characters
// (two pixel rows a cell, the upper in the foreground colour, the lower in the background),
// fitted to the terminal at 4:3 and centred; the text modes as their 80x25 characters in their
// colours. Only the cells that changed since the last drawing are written again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/live/live_link.h"
#include "host/terminal/terminal_colours.h"

namespace host {

class TerminalScreen {
 public:
  explicit TerminalScreen(TerminalColours colours) : colours_(colours) {}
  // A terminal of columns x rows; everything is drawn anew.
  void Resize(int columns, int rows);
  // A line on the bottom row, below the picture (none when empty).
  void SetStatus(std::string line);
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

  TerminalColours colours_;
  std::string status_;
  int columns_ = 80;
  int rows_ = 24;
  std::vector<Cell> shown_;  // empty: nothing known, draw everything
};

}  // namespace host
