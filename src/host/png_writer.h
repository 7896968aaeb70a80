// A picture as an opaque 8-bit RGB PNG, through libpng, under a temporary name until complete.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/picture.h"

namespace host {

// Gives the reason when the file cannot be written.
std::optional<std::string> WritePng(const Picture& picture, const std::filesystem::path& path);

}  // namespace host
