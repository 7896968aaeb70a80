// The colours a terminal has, and each colour of a picture as the escape sequence (SGR) that
// comes nearest to it there, keeping its hue however dark it is.
#pragma once

#include <string>
#include <string_view>

#include "machine/dac.h"

namespace host {

enum class TerminalColours {
  kTrueColour,  // 24-bit: 38;2;R;G;B
  kXterm256,    // xterm's 256-colour palette, 38;5;N: its 6x6x6 cube and 24 greys
  kSixteen,     // the 16 colours of the Linux console and of every ANSI terminal: 30-37, 90-97
};

// What the environment says the terminal takes: 24-bit where COLORTERM says truecolor or
// 24bit, 16 colours on the Linux console and the old terminals that have no more (TERM linux,
// vt100, ansi, ...), else xterm's 256.
TerminalColours TerminalColoursOf(std::string_view colorterm, std::string_view term);

// The colour the terminal shows for a colour: the one of its palette that the codes below
// choose.
machine::Rgb ShownColour(TerminalColours colours, const machine::Rgb& rgb);

// The colour as the parameters of an SGR sequence (without the 38 or 48 that chooses foreground
// or background: "2;R;G;B", "5;N", or the 16's own code). With fewer than 24 bits it is the
// nearest of the palette's colours, but a colour with a hue is never drawn in a grey or black,
// and one darker than the palette's dimmest colours is matched as if it were as bright as they
// are: the scene's dark-green ground, (0,57,0), is green at every setting, where the nearest of
// the 16 would be black.
std::string ForegroundCode(TerminalColours colours, const machine::Rgb& rgb);
std::string BackgroundCode(TerminalColours colours, const machine::Rgb& rgb);

}  // namespace host
