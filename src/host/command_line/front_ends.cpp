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
     .scripted = false,
     .available = WindowAvailable,
     .needs = "",
     .run = RunWindow},
    {.option = "--terminal",
     .description = "Run in this terminal (the default without a display)",
     .scripted = false,
     .available = TerminalAvailable,
     .needs = "standard input and output must both be a terminal",
     .run = RunTerminal},
    {.option = "--headless",
     .description = "Run without window or terminal, as fast as possible",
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
