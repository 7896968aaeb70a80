#include "host/headless_session.h"

#include <fmt/format.h>

#include "host/scripted_keyboard.h"
#include "host/signals.h"
#include "host/text_screen_dump.h"

namespace host {

int RunHeadless(const RunOptions& options) {
  ScriptedKeyboard typist(options.keys, options.stop_pass, options.stop_time_ns);
  Session session(options.session, typist);
  int status = kExitOk;
  {
    PowerSwitchOnSignals power_switch(session);
    status = session.Run();
  }
  status = session.Finish(status);
  if (session.program_ended()) {
    fmt::print("{}", DumpTextScreen(session.pc().final_text_screen()));
    std::fflush(stdout);
    if (!session.pc().error_line().empty()) {
      fmt::print(stderr, "{}\n", session.pc().error_line());
    }
  }
  return status;
}

}  // namespace host
