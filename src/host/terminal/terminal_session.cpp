#include "host/terminal/terminal_session.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
  LiveRun live(plan, signals);
  Session& session = live.session;
  signals.Attach(session);

  int status = kExitOk;
  // What was said of the sound, for once the terminal shows its own lines again.
  std::vector<std::string> said;
  if (!live.no_sound.empty()) {
    said.push_back(live.no_sound);
  }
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
      std::optional<LiveFrame> frame = live.link.TakeFresh();
      // The audio device lost, or playing again: on the status line, drawn at once.
      for (std::string& line : live.output ? live.output->TakeNews() : std::vector<std::string>{}) {
        screen.SetStatus(line);
        said.push_back(std::move(line));
        if (!frame) {
          frame = live.link.Latest();
        }
      }
      if (frame) {
        terminal.Write(screen.Draw(*frame));
      }
    }
    pc_thread.join();
  }
  signals.Finishing();
  // Said again once the terminal shows its own lines: the status line went with the picture.
  for (const std::string& line : said) {
    Say(line);
  }
  return live.Finish(status);
}

}  // namespace host
