// The keys of a US-layout PC keyboard as the BIOS reports them: character code and scan code.
//
// Sources: IBM, "Personal Computer AT Technical Reference" (scan code set 1, the BIOS's
// character codes, Ctrl-Break's zero word: documented). F11 and F12 (0x85, 0x86) are the
// enhanced keyboard's codes as INT 16h function 10h gives them (documented); that the plain
// read gives them too is assumed, as many BIOSes do.
#pragma once

#include <optional>
#include <string_view>

#include "machine/keyboard.h"

namespace machine {

// The key that types a printable character 0x20..0x7E, shifted where the character needs it.
std::optional<BiosKey> KeyForCharacter(char character);

// Ctrl and a letter (either case): the letter's control code (Ctrl-C is 03) with its scan code.
std::optional<BiosKey> KeyForCtrlLetter(char letter);
// Alt and a letter (either case): code 0 with the letter's scan code.
std::optional<BiosKey> KeyForAltLetter(char letter);

// A key by name, case-insensitive: Esc, Enter, Space, Tab, Backspace, Up, Down, Left, Right,
// Home, End, PgUp, PgDn, Ins, Del, F1-F12, Ctrl-C, Ctrl-Break.
std::optional<BiosKey> KeyForName(std::string_view name);

// The name of a key that KeyForName knows, or nothing.
std::optional<std::string_view> NameOfKey(BiosKey key);

}  // namespace machine
