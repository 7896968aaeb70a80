// A terminal's keyboard bytes, read raw, as the keys of a PC keyboard: characters as typed,
// control bytes as Ctrl and a key (Ctrl-C is 03, the NUL Ctrl-2's 00/03, 1D Ctrl-]'s 1D/1B),
// and the escape sequences of the keys without a character as the BIOS's extended keys.
//
// An escape sequence is read whole, as ECMA-48 frames it: CSI (ESC [, parameter bytes
// 0x30-0x3F, intermediate bytes 0x20-0x2F, a final byte 0x40-0x7E) or SS3 (ESC O and a final
// byte). xterm's modifier parameter (ESC [1;5A is Ctrl+Up) gives the key the BIOS has for that
// combination; a sequence the BIOS has no key for is dropped, never typed as Esc and
// characters. ESC and a character is Alt and that key (0 and its scan code), as a PC gives Alt
// combinations, and ESC and CR, TAB or DEL are Alt-Enter, Alt-Tab and Alt-Backspace. Ctrl+\ is
// the front end's own: it switches the emulated PC off, so the 1C/2B key of a PC's Ctrl+\ is
// not typed, and Ctrl+[ is the ESC byte, typed as the Esc key.
#pragma once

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
