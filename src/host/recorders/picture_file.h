// A picture of a frame as a PNG file on the file canvas (picture.h), as screenshots and frame
// sequences write it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/picture/picture.h"
#include "host/platform/byte_sink.h"
#include "machine/frame.h"

namespace host {

// Gives what went wrong as one line, or nothing.
std::optional<std::string> WritePictureFile(const machine::Frame& frame, int scale,
                                            const std::filesystem::path& path,
                                            const SinkOpener& open);
// The same of a picture composed already (what a window or a page shows).
std::optional<std::string> WritePictureFile(const Picture& picture, int scale,
                                            const std::filesystem::path& path,
                                            const SinkOpener& open);

}  // namespace host
