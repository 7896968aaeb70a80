#include "host/headless_session.h"

#include <fmt/format.h>

#include <memory>

#include "control/program.h"
#include "host/scripted_keyboard.h"
#include "host/signals.h"
#include "host/text_screen_dump.h"
#include "machine/emulated_pc.h"

namespace host {
namespace {

constexpr int kExitBySignalBase = 128;  // the shell's convention: 128 + the signal's number

}  // namespace

int RunHeadless(const RunOptions& options) {
  ScriptedKeyboard typist(options.keys, options.stop_pass, options.stop_time_ns);
  machine::PcConfig config;
  config.costs = machine::CostTable::AtSpeed(options.speed);
  config.opl = options.opl;
  auto pc = std::make_unique<machine::EmulatedPc>(config, typist);
  Recordings recordings(options.recordings, *pc);

  int status = kExitOk;
  bool program_ended = false;
  {
    PowerSwitchOnSignals power_switch(*pc);
    control::Program program(*pc);
    try {
      program.Run();
    } catch (const machine::ProgramEnded& end) {
      status = end.exit_status;
      program_ended = true;
    } catch (const machine::PoweredOff&) {
      status = kExitBySignalBase + power_switch.signal_number();
      pc->DeliverAudio();
    }
  }

  if (!recordings.Finish(pc->clock().now_ns()) && status == kExitOk) {
    status = kExitFailure;
  }
  if (program_ended) {
    fmt::print("{}", DumpTextScreen(pc->final_text_screen()));
    std::fflush(stdout);
    if (!pc->error_line().empty()) {
      fmt::print(stderr, "{}\n", pc->error_line());
    }
  }
  return status;
}

}  // namespace host
