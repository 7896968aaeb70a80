#include "host/inspector/register_activity.h"

namespace host::inspector {

void RegisterActivity::RegisterWritten(std::uint64_t time_ns, std::uint8_t reg,
                                       std::uint8_t value) {
  Advance(time_ns);
  registers_[reg] = value;
  last_written_ns_[reg] = time_ns;
  written_[reg] = true;
  recent_.push_back({time_ns, reg});
  ++recent_count_[reg];
}

void RegisterActivity::Advance(std::uint64_t now_ns) {
  // A write at t counts while now - t < 1 s: the window is (now - 1 s, now].
  while (!recent_.empty() && now_ns >= recent_.front().time_ns + kRateWindowNs) {
    --recent_count_[recent_.front().reg];
    recent_.pop_front();
  }
}

}  // namespace host::inspector
