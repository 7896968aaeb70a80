// libFuzzer: the number parse rule never fails, and its radix forms stay in the signed 16-bit
// range whatever follows the "&".
#include <cmath>
#include <cstdint>
#include <string>

#include "program/fm/register_programme.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const float value = fm::ParseNumberPrefix(text);
  std::size_t first = text.find_first_not_of(" \t\n");
  if (first != std::string::npos && text[first] == '&') {
    if (!(value >= -32768 && value <= 32767) || value != std::floor(value)) {
      __builtin_trap();
    }
  }
  return 0;
}
