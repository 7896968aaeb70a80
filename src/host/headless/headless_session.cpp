#include "host/headless/headless_session.h"

#include <fmt/format.h>

#include <memory>

#include "host/platform/file_sink.h"
#include "host/platform/signals.h"
#include "host/run/scripted_keyboard.h"
#include "host/run/session.h"
#include "host/run/text_screen_dump.h"
#include "host/run/wall_schedule.h"
#include "host/serial_chip/real_chip.h"

namespace host {

int RunHeadless(const RunPlan& plan) {
  std::vector<machine::Moment> stops = plan.stops;
  if (stops.empty() && !plan.keys.HasExitKey()) {
    stops.push_back(machine::Moment::Time(kDefaultRunNs));
  }
  ScriptedKeyboard typist(plan.keys, stops);
  // A real chip plays in real time: its run is paced by the wall clock.
  const auto chip = plan.real_chip ? std::make_unique<RealChip>(*plan.real_chip) : nullptr;
  WallSchedule wall;
  Session session(plan, typist, chip ? &wall : nullptr, OpenFileSink);
  if (chip) {
    chip->Play(session, wall);
  }
  int status = kExitOk;
  {
    PowerSwitchOnSignals power_switch(session);
    status = session.Run();
  }
  if (chip) {
    status = chip->Finish(status);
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
