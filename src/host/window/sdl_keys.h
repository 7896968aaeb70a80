// SDL's keyboard events as the keys of a PC keyboard, the way the BIOS delivers them: the
// character typed (shift and caps lock respected) with the key's scan code, code 0 and the scan
// code for keys without a character (the keypad's with NumLock off among them), Ctrl and a
// character's key as its control code (Ctrl-C 03, Ctrl-[ 1B/1A, Ctrl-2 00/03), Alt+letter as 0
// and the letter's scan code, Ctrl+Pause (Ctrl-Break) as 00/00. The front end's hotkeys are chords
// that the BIOS keys never use.
#pragma once

#include <SDL.h>

#include <optional>

#include "host/interactive/hotkeys.h"
#include "machine/keyboard.h"

namespace host {

// The hotkey a key press is, if it is one (Alt+Enter, Ctrl+F5, Ctrl+F6, Ctrl+F7, Ctrl+F8,
// Alt+Pause, Ctrl+Alt+= and Ctrl+Alt+-: the BIOS has no key with Ctrl and Alt together).
std::optional<Hotkey> HotkeyFor(const SDL_KeyboardEvent& event);
// The BIOS key of a key press without a character of its own (arrows, Enter, Esc, the keypad
// with NumLock off, ..., with Shift, Ctrl or Alt as the BIOS reports them) or of Ctrl or Alt
// and a key; typed characters come as text and are machine::KeyForCharacter's, but for those
// typed with Ctrl or Alt held, which are this key press's.
std::optional<machine::BiosKey> KeyForKeyDown(const SDL_KeyboardEvent& event);

}  // namespace host
