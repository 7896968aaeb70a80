// A terminal's keyboard bytes, read raw, as key presses of a PC keyboard, which the hotkeys'
// table looks up (Ctrl+\ switches the PC off) and the BIOS makes key words.
//
// - Characters as typed; control bytes as Ctrl and the key of the character 0x40 above
//   (01 Ctrl-A, 0A Ctrl-J, the NUL Ctrl-2's 00/03, 1D Ctrl-]), but for the keys that send one of
//   their own: CR Enter, TAB Tab, ESC Esc, DEL and the terminal's erase byte Backspace.
// - An escape sequence is read whole, as ECMA-48 frames it: CSI (ESC [, parameter bytes
//   0x30-0x3F, intermediate bytes 0x20-0x2F, a final byte 0x40-0x7E) or SS3 (ESC O and a final
//   byte). The cursor and function keys' sequences with xterm's modifier parameter (ESC [1;5A is
//   Ctrl+Up), the application keypad's SS3 sequences (ESC O w is the keypad's 7), xterm's
//   modifyOtherKeys form (ESC [27;5;13~ is Ctrl+Enter) and the CSI u form of the same (ESC
//   [13;5u, as tmux and kitty's keyboard protocol send it, kitty's keypad keys and tmux 3.3's
//   among them) give the key the BIOS has for that chord; a sequence the BIOS has no key for is
//   dropped, never typed as Esc and characters.
// - ESC and a key is Alt and that key, as a terminal sends Alt: ESC ! is Alt and the key of "!",
//   whose BIOS code is Alt-1's; ESC ESC is Alt+Esc, and ESC before a sequence Alt and its key.
#pragma once

#include <string>
#include <vector>

#include "host/interactive/hotkeys.h"
#include "machine/keyboard.h"

namespace host {

struct TerminalKeys {
  std::vector<machine::BiosKey> keys;
  std::vector<Hotkey> hotkeys;
};

class TerminalInput {
 public:
  // erase: the byte the terminal's Backspace sends (its erase character, DEL or BS).
  explicit TerminalInput(char erase = kDel) : erase_(erase) {}

  // The keys in bytes read from the terminal. A sequence cut by the end of a read waits for the
  // next; `idle` says that nothing more came, so a lone Esc byte is the Esc key.
  TerminalKeys Feed(const std::string& bytes, bool idle);

  static constexpr char kDel = 0x7F;

 private:
  char erase_;
  std::string pending_;
};

}  // namespace host
