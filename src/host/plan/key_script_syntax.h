// A key script as a person writes it:
//
//   p12:K,2.5s:Enter,300ms:x,p40:Esc
//
// Items are separated by commas or line breaks. WHEN is a moment (moment_syntax.h). KEY is one
// printable character, case kept, or a key name, case-insensitive (machine/bios_keys.h).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/run/key_script.h"

namespace host {

// What is wrong with a script, naming the item: "item 2 'p5:Foo': unknown key 'Foo'".
class KeyScriptError : public std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

KeyScript ParseKeyScript(std::string_view text);
// One KEY of a script ("K", "Esc", "Shift-Tab"), or nothing for one that is not a key.
std::optional<machine::BiosKey> ScriptKey(std::string_view key);
// The key names a script takes, as the help lists them: "Esc, Enter, ..., F1-F12, Ctrl-C, ...",
// from the BIOS's table, its run of function keys as a range.
std::string KeyNamesText();

}  // namespace host
