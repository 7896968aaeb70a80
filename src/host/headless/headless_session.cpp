#include "host/headless/headless_session.h"

#include <fmt/format.h>

#include "host/platform/file_sink.h"
#include "host/platform/signals.h"
#include "host/run/scripted_keyboard.h"
#include "host/run/session.h"
#include "host/run/text_screen_dump.h"

namespace host {

int RunHeadless(const RunPlan& plan) {
  ScriptedKeyboard typist(plan.keys, ScriptedRunStops(plan.keys, plan.stops));
  Session session(plan, typist, /*pacer=*/nullptr, OpenFileSink);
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
