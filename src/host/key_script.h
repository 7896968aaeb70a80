// Key scripts: the keys of a run, each typed at a pass's key read or at a virtual time.
//
//   p12:K,2.5s:Enter,300ms:x,p40:Esc
//
// Items are separated by commas or line breaks. WHEN is pN (the key is waiting when pass N
// reads its key; pass 0 reads none) or a virtual time with the unit s or ms. KEY is one
// printable character, case kept, or a key name, case-insensitive (see bios_keys.h).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "machine/keyboard.h"

namespace host {

struct ScriptedKey {
  enum class When { Pass, Time };
  When when;
  std::uint64_t at;  // the pass number, or the virtual time in nanoseconds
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

// A decimal number of `unit_ns` units ("2.5" seconds, "300" milliseconds) as exact
// nanoseconds; nothing when it is malformed, finer than a nanosecond or too large.
std::optional<std::uint64_t> ParseDecimalNs(std::string_view number, std::uint64_t unit_ns);
// A time as the key script writes it: "2.5s", "300ms".
std::optional<std::uint64_t> ParseVirtualTime(std::string_view text);

}  // namespace host
