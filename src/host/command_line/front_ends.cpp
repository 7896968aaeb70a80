#include "host/command_line/front_ends.h"

#include "host/headless/headless_session.h"
#include "host/terminal/terminal_session.h"
#include "host/window/window_session.h"

namespace host {
namespace {

bool Always() {
  return true;
}

constexpr FrontEnd kFrontEnds[] = {
    {.option = "--window",
     .description = "Run in a window with sound (the default with a display)",
     .details = "An SDL2 window, the picture at 4:3, letterboxed and resizable, paced by the "
                "audio device; its hotkeys are under KEYS. Closing it switches the PC off, every "
                "recording finalized.",
     .scripted = false,
     .available = WindowAvailable,
     .needs = "",
     .run = RunWindow},
    {.option = "--terminal",
     .description = "Run in this terminal (the default without a display)",
     .details = "The picture in half blocks, keys read raw: in 24-bit colour where COLORTERM is "
                "truecolor or 24bit, else in the nearest of xterm's 256 colours, or of the 16 "
                "where TERM is linux, vt... or ansi. Ctrl+\\ switches the PC off, so the PC's "
                "own Ctrl+\\ key is not typed there.",
     .scripted = false,
     .available = TerminalAvailable,
     .needs = "standard input and output must both be a terminal",
     .run = RunTerminal},
    {.option = "--headless",
     .description = "Run without window or terminal, as fast as possible",
     .details = "The final text screen goes to standard output. With neither --seconds nor "
                "--passes nor an exit key in its key script, a headless run stops after 10 "
                "virtual seconds.",
     .scripted = true,
     .available = Always,
     .needs = "",
     .run = RunHeadless},
};

}  // namespace

std::span<const FrontEnd> FrontEnds() {
  return kFrontEnds;
}

}  // namespace host
