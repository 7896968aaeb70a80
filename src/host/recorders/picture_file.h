// A picture file (a screenshot, a frame of a sequence) as a PNG.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/picture/picture.h"
#include "host/platform/byte_sink.h"

namespace host {

// Gives what went wrong as one line, or nothing.
std::optional<std::string> WritePictureFile(const Picture& picture,
                                            const std::filesystem::path& path,
                                            const SinkOpener& open);
// The same of a picture composed already (what a window or a page shows).
std::optional<std::string> WritePictureFile(const Picture& picture, int scale,
                                            const std::filesystem::path& path,
                                            const SinkOpener& open);

}  // namespace host
