// The program's name and version, as --version and the recordings' tags give them.
#pragma once

#include <string_view>

namespace host {

inline constexpr std::string_view kVersionText = "fmnoise " FMNOISE_VERSION;

}  // namespace host
