// The exit statuses of the fmnoise process.
#pragma once

namespace host {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // error stop, or an output that could not be written
inline constexpr int kExitUsage = 2;    // bad command line

}  // namespace host
