// libFuzzer: any text as a key script either parses or is refused with a reason; a script
// that parses has as many keys as it has items, each with its time or pass.
#include <cstdint>
#include <string_view>

#include "host/plan/key_script_syntax.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const host::KeyScript script = host::ParseKeyScript(text);
    for (const host::ScriptedKey& key : script.keys) {
      if (key.when.is_pass() && key.when.at == 0) {
        __builtin_trap();  // pass 0 reads no key: the parser must refuse it
      }
    }
  } catch (const host::KeyScriptError& error) {
    if (std::string_view(error.what()).find("item ") != 0) {
      __builtin_trap();  // every refusal names its item
    }
  }
  return 0;
}
