#include "host/recorders/recorder.h"

#include <fmt/format.h>

#include "host/platform/standard_output.h"

namespace host {

std::optional<std::string> CommitFile(ByteSink& sink, const std::filesystem::path& path) {
  if (const auto error = sink.Commit()) {
    return fmt::format("cannot write {}: {}",
                       path == kStandardOutputName ? "standard output" : path.string(), *error);
  }
  return std::nullopt;
}

}  // namespace host
