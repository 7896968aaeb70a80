// Key scripts: the keys of a run, each typed at a moment, a pass's key read or a virtual time.
// The run plan reads them from their text (host/plan/key_script_syntax.h).
#pragma once

#include <vector>

#include "host/moment/moment.h"
#include "machine/keyboard.h"

namespace host {

struct ScriptedKey {
  Moment when;
  machine::BiosKey key;
};

struct KeyScript {
  std::vector<ScriptedKey> keys;  // in the order given
  // Whether a key of the script ends the demonstration (X or Esc).
  bool HasExitKey() const;
};

}  // namespace host
