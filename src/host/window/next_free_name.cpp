#include "host/window/next_free_name.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace host {

std::filesystem::path NextFreeName(std::string_view extension) {
  // One past the highest number the folder holds, so a new file never sorts before an old one.
  int next = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
    const std::string name = entry.path().filename().string();
    int number = 0;
    char dot = 0;
    if (std::sscanf(name.c_str(), "fmnoise-%4d%c", &number, &dot) == 2 && dot == '.' &&
        entry.path().extension() == extension) {
      next = std::max(next, number + 1);
    }
  }
  return fmt::format("fmnoise-{:04}{}", next, extension);
}

}  // namespace host
