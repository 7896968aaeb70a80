// A terminal's keyboard bytes, read raw, as the keys of a PC keyboard: characters as typed, the
// escape sequences of arrows, Home/End, PgUp/PgDn, Ins/Del and F1-F12 as the BIOS's extended
// keys, control bytes as Ctrl and a letter (Ctrl-C is 03). Ctrl+\ is the front end's own: it
// switches the emulated PC off.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "machine/keyboard.h"

namespace host {

struct TerminalKeys {
  std::vector<machine::BiosKey> keys;
  bool switch_off = false;
};

class TerminalInput {
 public:
  // The keys in bytes read from the terminal. A sequence cut by the end of a read waits for the
  // next; `idle` says that nothing more came, so a lone Esc byte is the Esc key.
  TerminalKeys Feed(const std::string& bytes, bool idle);

 private:
  std::string pending_;
};

}  // namespace host
