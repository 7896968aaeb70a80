#include "host/platform/captured_errors.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace host {
namespace {

std::mutex g_capturing;
// Standard error as it was before the first capture, kept open for the process's life, so that
// a line being said as a capture ends still reaches it.
int g_before_captures = -1;
std::atomic<bool> g_captured = false;

}  // namespace

std::string CaptureStandardError(const std::function<void()>& work) {
  std::unique_lock capturing(g_capturing, std::try_to_lock);
  if (!capturing) {
    work();  // standard error is the scratch file of the capture that runs
    return {};
  }
  std::fflush(stderr);
  if (g_before_captures < 0) {
    g_before_captures = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  }
  std::FILE* scratch = std::tmpfile();
  if (scratch == nullptr || g_before_captures < 0 || ::dup2(::fileno(scratch), STDERR_FILENO) < 0) {
    if (scratch != nullptr) {
      std::fclose(scratch);
    }
    work();
    return {};
  }
  g_captured = true;
  work();
  std::fflush(stderr);
  ::dup2(g_before_captures, STDERR_FILENO);
  g_captured = false;
  std::string captured;
  std::rewind(scratch);
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, scratch)) > 0;) {
    captured.append(chunk, got);
  }
  std::fclose(scratch);
  return captured;
}

int OwnStandardError() {
  return g_captured ? g_before_captures : STDERR_FILENO;
}

}  // namespace host
