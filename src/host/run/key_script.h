// Key scripts: the keys of a run, each typed at a moment, a pass's key read or a virtual time.
//
//   p12:K,2.5s:Enter,300ms:x,p40:Esc
//
// Items are separated by commas or line breaks. WHEN is a moment (machine/moment.h). KEY is one
// printable character, case kept, or a key name, case-insensitive (see bios_keys.h).
#pragma once

#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "machine/keyboard.h"
#include "machine/moment.h"

namespace host {

struct ScriptedKey {
  machine::Moment when;
  machine::BiosKey key;
};

struct KeyScript {
  std::vector<ScriptedKey> keys;  // in the order given
  // Whether a key of the script ends the demonstration (X or Esc).
  bool HasExitKey() const;
};

// What is wrong with a script, naming the item: "item 2 'p5:Foo': unknown key 'Foo'".
class KeyScriptError : public std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

KeyScript ParseKeyScript(std::string_view text);
// One KEY of a script ("K", "Esc", "Shift-Tab"), or nothing for one that is not a key.
std::optional<machine::BiosKey> ScriptKey(std::string_view key);

}  // namespace host
