// Little-endian fields of binary file formats.
#pragma once

#include <cstdint>
#include <string>

namespace host {

inline void AppendLe(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

inline std::string Le32(std::uint32_t value) {
  std::string out;
  AppendLe(out, value, 4);
  return out;
}

}  // namespace host
