// Standard output as one more output: what cannot be written there (a full disk, a closed
// stream) is said, like a file that cannot be written.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/platform/byte_sink.h"

namespace host {

// Writes and flushes `text`; gives the reason when that fails.
std::optional<std::string> WriteStandardOutput(std::string_view text);

// Whether standard error is a terminal, where a progress line can be redrawn in place.
bool StandardErrorIsTerminal();
// Whether standard output is a terminal, which a recording's bytes would only garble.
bool StandardOutputIsTerminal();

// The name that means standard output to an output that can stream there.
inline constexpr std::string_view kStandardOutputName = "-";

// Standard output as a byte sink: it streams, and cannot be written over.
std::unique_ptr<ByteSink> OpenStandardOutputSink();

}  // namespace host
