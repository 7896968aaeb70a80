#include "host/platform/captured_errors.h"

#include <unistd.h>

#include <cstdio>

namespace host {

std::string CaptureStandardError(const std::function<void()>& work) {
  std::fflush(stderr);
  std::FILE* scratch = std::tmpfile();
  const int saved = ::dup(STDERR_FILENO);
  if (scratch == nullptr || saved < 0 || ::dup2(::fileno(scratch), STDERR_FILENO) < 0) {
    if (saved >= 0) {
      ::close(saved);
    }
    if (scratch != nullptr) {
      std::fclose(scratch);
    }
    work();
    return {};
  }
  work();
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::string captured;
  std::rewind(scratch);
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, scratch)) > 0;) {
    captured.append(chunk, got);
  }
  std::fclose(scratch);
  return captured;
}

}  // namespace host
