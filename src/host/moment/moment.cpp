#include "host/moment/moment.h"

#include <fmt/format.h>

#include "machine/virtual_clock.h"

namespace host {

std::string FormatMoment(const Moment& moment) {
  if (moment.is_pass()) {
    return fmt::format("p{}", moment.at);
  }
  return fmt::format("{}.{:09}s", moment.at / machine::kNsPerSecond,
                     moment.at % machine::kNsPerSecond);
}

}  // namespace host
