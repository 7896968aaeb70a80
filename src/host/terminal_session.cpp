#include "host/terminal_session.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <SDL.h>
#include <fmt/format.h>

#include <atomic>
#include <csignal>
#include <thread>

#include "host/live_run.h"
#include "host/signals.h"
#include "host/terminal_input.h"
#include "host/terminal_screen.h"

namespace host {
namespace {

constexpr int kUpdateIntervalMs = 33;  // at most 30 drawings a second

std::atomic<bool> g_resized = false;

void NoteResize(int) {
  g_resized = true;
}

void WriteAll(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    done += static_cast<std::size_t>(written);
  }
}

// The terminal in raw mode on the alternate screen, its cursor hidden, for as long as the
// object lives; then everything as it was.
class RawTerminal {
 public:
  RawTerminal() {
    ::tcgetattr(STDIN_FILENO, &saved_);
    termios raw = saved_;
    // No line editing, no echo, no signals from Ctrl-C or Ctrl+\: the keys go to the program.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | ISTRIP);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    WriteAll("\x1b[?1049h\x1b[?25l");
  }
  ~RawTerminal() {
    WriteAll("\x1b[0m\x1b[?25h\x1b[?1049l");
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

 private:
  termios saved_{};
};

void Measure(TerminalScreen& screen) {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    screen.Resize(size.ws_col, size.ws_row);
  }
}

}  // namespace

bool TerminalAvailable() {
  return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
}

int RunTerminal(const LiveOptions& options) {
  LiveRun live(options, /*stream_always=*/false);
  Session& session = live.session;

  int status = kExitOk;
  {
    RawTerminal terminal;
    TerminalScreen screen;
    Measure(screen);
    std::signal(SIGWINCH, NoteResize);
    std::atomic<bool> done = false;
    std::thread pc_thread([&] {
      status = session.Run();
      done = true;
    });
    PowerSwitchOnSignals power_switch(session);
    TerminalInput input;
    while (!done) {
      pollfd in{STDIN_FILENO, POLLIN, 0};
      const int ready = ::poll(&in, 1, kUpdateIntervalMs);
      std::string bytes;
      if (ready > 0) {
        char chunk[256];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got > 0) {
          bytes.assign(chunk, static_cast<std::size_t>(got));
        }
      }
      const TerminalKeys keys = input.Feed(bytes, bytes.empty());
      for (const machine::BiosKey key : keys.keys) {
        live.keyboard.Type(key);
      }
      if (keys.switch_off) {
        live.link.Stop();
        session.SwitchOff(kExitOk);
      }
      if (g_resized.exchange(false)) {
        Measure(screen);
      }
      if (const auto frame = live.link.TakeFresh()) {
        WriteAll(screen.Draw(*frame));
      }
    }
    pc_thread.join();
    std::signal(SIGWINCH, SIG_DFL);
  }
  return session.Finish(status);
}

}  // namespace host
