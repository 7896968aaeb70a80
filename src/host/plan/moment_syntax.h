// How a person writes a moment (host/moment/moment.h): "p120", "2.5s", "300ms".
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "host/moment/moment.h"

namespace host {

// Why a text is not a moment, to follow the text in a message: "is not a pass number".
class MomentError : public std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// "p120", "2.5s" or "300ms".
Moment ParseMoment(std::string_view text);

// A decimal number of `unit_ns` units ("2.5" seconds, "300" milliseconds) as exact nanoseconds;
// nothing when it is malformed, finer than a nanosecond or too large.
std::optional<std::uint64_t> ParseDecimalNs(std::string_view number, std::uint64_t unit_ns);

}  // namespace host
