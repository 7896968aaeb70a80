// Draws frames on a terminal in the colours it has: mode 13h as upper-half-block characters
// (two pixel rows a cell, the upper in the foreground colour, the lower in the background),
// fitted to the terminal at 4:3 and centred; the text modes as their 80x25 characters in their
// colours. Only the cells that changed since the last drawing are written again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/live/live_link.h"

namespace host {

// The colours a terminal takes, in the escape sequences (SGR) that set them.
enum class TerminalColours {
  kTrueColour,  // 24-bit: 38;2;R;G;B
  kXterm256,    // xterm's 256-colour palette, 38;5;N: its 6x6x6 cube and 24 greys
  kSixteen,     // the 16 colours of the Linux console and of every ANSI terminal: 30-37, 90-97
};

// What the environment says the terminal takes: 24-bit where COLORTERM says truecolor or
// 24bit, 16 colours on the Linux console and the old terminals that have no more (TERM linux,
// vt100, ansi, ...), else xterm's 256.
TerminalColours TerminalColoursOf(std::string_view colorterm, std::string_view term);

// The colour the terminal shows for a colour: the nearest of its palette.
machine::Rgb ShownColour(TerminalColours colours, const machine::Rgb& rgb);

// The nearest colour of the palette, as the parameters of an SGR sequence (without the 38 or
// 48 that chooses foreground or background: "2;R;G;B", "5;N", or the 16's own code).
std::string ForegroundCode(TerminalColours colours, const machine::Rgb& rgb);
std::string BackgroundCode(TerminalColours colours, const machine::Rgb& rgb);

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
