#include "host/terminal/terminal_session.h"

#include <atomic>
#include <thread>

#include "host/live/live_run.h"
#include "host/platform/raw_terminal.h"
#include "host/platform/signals.h"
#include "host/terminal/terminal_input.h"
#include "host/terminal/terminal_screen.h"

namespace host {
namespace {

constexpr int kUpdateIntervalMs = 33;  // at most 30 drawings a second

}  // namespace

bool TerminalAvailable() {
  return StandardStreamsAreTerminals();
}

int RunTerminal(const RunPlan& plan) {
  LiveRun live(plan);
  Session& session = live.session;

  int status = kExitOk;
  {
    RawTerminal terminal;
    TerminalScreen screen;
    std::atomic<bool> done = false;
    std::thread pc_thread([&] {
      status = session.Run();
      done = true;
    });
    PowerSwitchOnSignals power_switch(session);
    TerminalInput input;
    while (!done) {
      const std::string bytes = terminal.Read(kUpdateIntervalMs);
      const TerminalKeys keys = input.Feed(bytes, bytes.empty());
      for (const machine::BiosKey key : keys.keys) {
        live.keyboard.Type(key);
      }
      if (keys.switch_off) {
        live.link.Stop();
        session.SwitchOff(kExitOk);
      }
      if (const auto size = terminal.NewSize()) {
        screen.Resize(size->columns, size->rows);
      }
      if (const auto frame = live.link.TakeFresh()) {
        terminal.Write(screen.Draw(*frame));
      }
    }
    pc_thread.join();
  }
  return live.Finish(status);
}

}  // namespace host
