#include "host/headless/headless_session.h"

#include <fmt/format.h>

#include <algorithm>

#include "host/headless/progress.h"
#include "host/platform/file_sink.h"
#include "host/platform/messages.h"
#include "host/platform/signals.h"
#include "host/platform/standard_output.h"
#include "host/run/scripted_keyboard.h"
#include "host/run/session.h"
#include "host/run/text_screen_dump.h"

namespace host {

int RunHeadless(const RunPlan& plan) {
  PowerSwitchOnSignals signals;
  std::vector<machine::Moment> stops = plan.stops;
  if (stops.empty() && !plan.keys.HasExitKey()) {
    stops.push_back(machine::Moment::Time(kDefaultRunNs));
  }
  ScriptedKeyboard typist(plan.keys, stops);
  std::optional<std::uint64_t> total_ns;
  for (const machine::Moment& stop : stops) {
    if (!stop.is_pass() && (!total_ns || stop.at < *total_ns)) {
      total_ns = stop.at;
    }
  }
  std::optional<Progress> progress;
  if (!plan.quiet && StandardErrorIsTerminal()) {
    progress.emplace(total_ns);
  }
  Session session(plan, typist, progress ? &*progress : nullptr, OpenFileSink);
  signals.Attach(session);
  const int run_status = session.Run();
  signals.Finishing();
  int status = session.Finish(run_status);
  // The final text screen goes to standard output, unless a recording streams there.
  const bool streaming =
      std::any_of(plan.outputs.begin(), plan.outputs.end(),
                  [](const OutputRequest& output) { return output.path == kStandardOutputName; });
  if (session.program_ended() && !streaming) {
    if (const auto error = WriteStandardOutput(DumpTextScreen(session.pc().final_text_screen()))) {
      if (signals.signalled_status() != 0) {
        status = signals.signalled_status();  // a reader that went away: SIGPIPE says it
      } else {
        Say("cannot write the final text screen to standard output: " + *error);
        status = status == kExitOk ? kExitFailure : status;
      }
    }
    if (!session.pc().error_line().empty()) {
      fmt::print(stderr, "{}\n", session.pc().error_line());
    }
  }
  return status;
}

}  // namespace host
