// The exit statuses of the fmnoise process.
#pragma once

#include <stdexcept>

namespace host {

inline constexpr int kExitOk = 0;
// An error stop, an output that could not be written, a real chip's serial line that failed.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;  // bad command line

// A run that cannot begin, such as a real chip whose serial line cannot be opened: what() is
// its one line, and the process ends with kExitFailure.
struct CannotRun : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The one line of a run that ran out of memory (std::bad_alloc reaches the process's top, the
// files it was making removed on the way, and it ends with kExitFailure).
inline constexpr const char* kOutOfMemoryLine = "out of memory";

}  // namespace host
