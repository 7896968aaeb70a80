#include "machine/virtual_clock.h"

#include <cmath>

namespace machine {

CostTable CostTable::AtSpeed(double speed) {
  const CostTable base;
  const auto scaled = [speed](std::uint64_t ns) {
    return static_cast<std::uint64_t>(std::nearbyint(static_cast<double>(ns) / speed));
  };
  return CostTable{scaled(base.settle_pass_ns), scaled(base.port_access_ns),
                   scaled(base.frame_buffer_store_ns), scaled(base.key_poll_ns)};
}

std::uint64_t SampleAt(std::uint64_t time_ns, std::uint64_t rate_hz) {
  return static_cast<std::uint64_t>(static_cast<unsigned __int128>(time_ns) * rate_hz /
                                    static_cast<unsigned __int128>(kNsPerSecond));
}

}  // namespace machine
