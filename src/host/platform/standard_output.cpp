#include "host/platform/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

std::optional<std::string> WriteStandardOutput(std::string_view text) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (std::fflush(stdout) != 0 || !written || std::ferror(stdout)) {
    return std::strerror(errno != 0 ? errno : EIO);
  }
  return std::nullopt;
}

}  // namespace host
