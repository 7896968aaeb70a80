#include "host/headless/headless_session.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "host/headless/progress.h"
#include "host/platform/file_sink.h"
#include "host/platform/messages.h"
#include "host/platform/signals.h"
#include "host/platform/standard_output.h"
#include "host/run/scripted_keyboard.h"
#include "host/run/session.h"
#include "host/run/text_screen_dump.h"
#include "host/run/wall_schedule.h"
#include "host/serial_chip/real_chip.h"

namespace host {

int RunHeadless(const RunPlan& plan) {
  PowerSwitchOnSignals signals;
  const std::vector<Moment> stops = ScriptedRunStops(plan.keys, plan.stops);
  ScriptedKeyboard typist(plan.keys, stops);
  // A real chip plays in real time: its run is paced by the wall clock. Otherwise the run goes
  // as fast as it can, its progress shown on a terminal.
  const auto chip = plan.real_chip ? std::make_unique<RealChip>(*plan.real_chip) : nullptr;
  WallSchedule wall;
  std::optional<std::uint64_t> total_ns;
  for (const Moment& stop : stops) {
    if (!stop.is_pass() && (!total_ns || stop.at < *total_ns)) {
      total_ns = stop.at;
    }
  }
  std::optional<Progress> progress;
  if (!chip && !plan.quiet && StandardErrorIsTerminal()) {
    progress.emplace(total_ns);
  }
  machine::Pacer* pacer = chip       ? static_cast<machine::Pacer*>(&wall)
                          : progress ? static_cast<machine::Pacer*>(&*progress)
                                     : nullptr;
  Session session(plan, typist, pacer, OpenFileSink);
  session.AnswersWaits([&typist] { return typist.answered_last_wait(); });
  if (chip) {
    chip->Play(session, wall);
  }
  signals.Attach(session);
  int status = session.Run();
  signals.Finishing();
  if (chip) {
    status = chip->Finish(status);
  }
  status = session.Finish(status);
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
