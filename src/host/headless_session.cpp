#include "host/headless_session.h"

#include <fmt/format.h>

#include <memory>

#include "control/program.h"
#include "host/output_file.h"
#include "host/scripted_keyboard.h"
#include "host/signals.h"
#include "host/text_screen_dump.h"
#include "host/trace_writer.h"
#include "machine/emulated_pc.h"

namespace host {
namespace {

constexpr int kExitBySignalBase = 128;  // the shell's convention: 128 + the signal's number

}  // namespace

int RunHeadless(const RunOptions& options) {
  ScriptedKeyboard typist(options.keys, options.stop_pass, options.stop_time_ns);
  machine::PcConfig config;
  config.costs = machine::CostTable::AtSpeed(options.speed);
  auto pc = std::make_unique<machine::EmulatedPc>(config, typist);

  std::optional<OutputFile> trace_file;
  std::optional<TraceWriter> trace;
  if (options.trace) {
    trace_file.emplace(*options.trace);
    trace.emplace(*trace_file);
    pc->AddObserver(*trace);
  }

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
    }
  }

  if (trace) {
    trace->Flush();
    if (const auto error = trace_file->Commit()) {
      fmt::print(stderr, "fmnoise: cannot write {}: {}\n", trace_file->path().string(), *error);
      if (status == kExitOk) {
        status = kExitFailure;
      }
    }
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
