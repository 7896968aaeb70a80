#include "host/run/key_script.h"

#include "machine/bios_keys.h"

namespace host {
namespace {

// The program ends its main loop on the characters ESC and X, whatever key types them (Esc,
// Ctrl-[, Shift-X).
bool IsExitKey(machine::BiosKey key) {
  return key.character == machine::KeyForName("Esc")->character || key.character == 'X';
}

}  // namespace

bool KeyScript::HasExitKey() const {
  for (const ScriptedKey& k : keys) {
    if (IsExitKey(k.key)) {
      return true;
    }
  }
  return false;
}

}  // namespace host
