#include "host/terminal/terminal_session.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "host/live/live_run.h"
#include "host/platform/messages.h"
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
  // The handlers stand before the first output is made and until the last is finished.
  PowerSwitchOnSignals signals;
  LiveRun live(plan);
  Session& session = live.session;
  signals.Attach(session);

  int status = kExitOk;
  {
    RawTerminal terminal;
    const char* colorterm = std::getenv("COLORTERM");
    const char* term = std::getenv("TERM");
    const TerminalColours colours = TerminalColoursOf(colorterm ? colorterm : "", term ? term : "");
    TerminalScreen screen(colours);
    // The flash guard judges the picture in the colours the terminal shows.
    live.link.ShowOn([colours](const machine::Rgb& rgb) { return ShownColour(colours, rgb); });
    screen.SetStatus(live.no_sound);
    std::atomic<bool> done = false;
    std::thread pc_thread([&] {
      status = session.Run();
      done = true;
    });
    TerminalInput input(terminal.erase());
    while (!done) {
      if (signals.signalled_status() != 0) {
        live.link.Stop();  // a paused PC must hear the switch too
      }
      const std::optional<std::string> bytes = terminal.Read(kUpdateIntervalMs);
      const TerminalKeys keys = input.Feed(bytes.value_or(""), !bytes || bytes->empty());
      for (const machine::BiosKey key : keys.keys) {
        live.keyboard.Type(key);
      }
      // The switch's hotkey, or the end of the terminal's input: switched off.
      const bool switch_off = std::find(keys.hotkeys.begin(), keys.hotkeys.end(),
                                        Hotkey::SwitchOff) != keys.hotkeys.end();
      if (switch_off || !bytes) {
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
  signals.Finishing();
  // Said again once the terminal shows its own lines: the status line went with the picture.
  if (!live.no_sound.empty()) {
    Say(live.no_sound);
  }
  return live.Finish(status);
}

}  // namespace host
