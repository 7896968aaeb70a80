// Standard output as one more output: what cannot be written there (a full disk, a closed
// stream) is said, like a file that cannot be written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

// Writes and flushes `text`; gives the reason when that fails.
std::optional<std::string> WriteStandardOutput(std::string_view text);

}  // namespace host
