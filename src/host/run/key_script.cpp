#include "host/run/key_script.h"

#include "machine/bios_keys.h"

namespace host {
namespace {

bool IsExitKey(machine::BiosKey key) {
  return key == *machine::KeyForName("Esc") || key == *machine::KeyForCharacter('X');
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
