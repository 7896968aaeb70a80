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
    {"--window", "Run in a window with sound (the default with a display)", false, WindowAvailable,
     RunWindow},
    {"--terminal", "Run in this terminal (the default without a display)", false, TerminalAvailable,
     RunTerminal},
    {"--headless", "Run without window or terminal, as fast as possible", true, Always,
     RunHeadless},
};

}  // namespace

std::span<const FrontEnd> FrontEnds() {
  return kFrontEnds;
}

}  // namespace host
