// The terminal that fmnoise runs in, taken over for a front end: raw keys, the keypad's own
// keys (its application mode) and the chords that a plain byte stream cannot carry (xterm's
// modifyOtherKeys and kitty's keyboard protocol, where the terminal speaks one), the alternate
// screen, the cursor hidden, and its size, for as long as the object lives; then everything as
// it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

// Whether standard input and output are both terminals.
bool StandardStreamsAreTerminals();

struct TerminalSize {
  int columns = 0;
  int rows = 0;
};

class RawTerminal {
 public:
  RawTerminal();
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  // The bytes typed, waiting up to timeout_ms for the first; empty when none came; nothing at
  // the end of the input (the terminal went away).
  std::optional<std::string> Read(int timeout_ms);
  void Write(std::string_view bytes);
  // The byte that the terminal's Backspace sends (its erase character: DEL, or BS).
  char erase() const;
  // The terminal's size at the first call and after each change of it; nothing in between.
  std::optional<TerminalSize> NewSize();
};

}  // namespace host
