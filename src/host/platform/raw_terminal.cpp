#include "host/platform/raw_terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace host {
namespace {

termios g_saved{};
std::atomic<bool> g_resized = true;  // the first call gives the size

void NoteResize(int) {
  g_resized = true;
}

void WriteAll(std::string_view bytes) {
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

}  // namespace

bool StandardStreamsAreTerminals() {
  return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
}

RawTerminal::RawTerminal() {
  ::tcgetattr(STDIN_FILENO, &g_saved);
  termios raw = g_saved;
  // No line editing, no echo, no signals from Ctrl-C or Ctrl+\: the keys go to the program.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | ISTRIP);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  // The alternate screen, no cursor, and a title that says how to switch off (the terminal's
  // own title is saved and put back). The keypad in application mode (DECKPAM), so that its
  // keys are told from the main keys (ESC O w is its 7); xterm's modifyOtherKeys at level 2
  // and kitty's keyboard protocol with its first flag pushed (disambiguate), so that Ctrl+Enter,
  // Ctrl+Tab and the keypad with Ctrl and Alt come as sequences of their own where the
  // terminal speaks either (tmux with extended-keys, xterm, kitty, foot, WezTerm); a terminal
  // that does not ignores them.
  WriteAll(
      "\x1b[?1049h\x1b[?25l\x1b[22;0t\x1b]0;fmnoise - Ctrl+\\ switches off\x07"
      "\x1b=\x1b[>4;2m\x1b[>1u");
  g_resized = true;
  std::signal(SIGWINCH, NoteResize);
}

RawTerminal::~RawTerminal() {
  std::signal(SIGWINCH, SIG_DFL);
  // Each mode as it was: kitty's flags popped, modifyOtherKeys at its initial value, the
  // keypad numeric.
  WriteAll("\x1b[<u\x1b[>4m\x1b>\x1b[0m\x1b[?25h\x1b[?1049l\x1b[23;0t");
  ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
}

std::optional<std::string> RawTerminal::Read(int timeout_ms) {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  if (::poll(&in, 1, timeout_ms) <= 0) {
    return std::string();
  }
  char chunk[256];
  const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
  if (got > 0) {
    return std::string(chunk, static_cast<std::size_t>(got));
  }
  if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    return std::nullopt;  // readable, and nothing to read: the end
  }
  return std::string();
}

void RawTerminal::Write(std::string_view bytes) {
  WriteAll(bytes);
}

char RawTerminal::erase() const {
  return static_cast<char>(g_saved.c_cc[VERASE]);
}

std::optional<TerminalSize> RawTerminal::NewSize() {
  if (!g_resized.exchange(false)) {
    return std::nullopt;
  }
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return std::nullopt;
  }
  return TerminalSize{size.ws_col, size.ws_row};
}

}  // namespace host
