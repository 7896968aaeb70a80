// The keys of a US-layout PC keyboard as the BIOS reports them: character code and scan code.
#pragma once

#include <optional>
#include <string_view>

#include "machine/keyboard.h"

namespace machine {

// The key that types a printable character 0x20..0x7E, shifted where the character needs it.
std::optional<BiosKey> KeyForCharacter(char character);

// A key by name, case-insensitive: Esc, Enter, Space, Tab, Backspace, Up, Down, Left, Right,
// Home, End, PgUp, PgDn, Ins, Del, F1-F12, Ctrl-C, Ctrl-Break.
std::optional<BiosKey> KeyForName(std::string_view name);

// The name of a key that KeyForName knows, or nothing.
std::optional<std::string_view> NameOfKey(BiosKey key);

}  // namespace machine
