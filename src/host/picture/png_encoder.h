// A picture as an opaque 8-bit RGB PNG, through libpng.
#pragma once

#include <optional>
#include <string>

#include "host/picture/picture.h"

namespace host {

// The file's bytes; nothing when libpng fails.
std::optional<std::string> EncodePng(const Picture& picture);

}  // namespace host
