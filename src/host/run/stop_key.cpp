#include "host/run/stop_key.h"

#include <algorithm>

#include "machine/bios_keys.h"

namespace host {

void StopKey::Press(machine::Keyboard& keyboard, const machine::KeyLook& look) {
  const bool due = std::any_of(stops_.begin(), stops_.end(), [&look](const Moment& m) {
    return m.at <= (m.is_pass() ? look.polls : look.now_ns);
  });
  if (!typed_ && due) {
    typed_ = keyboard.Type(*machine::KeyForName("Esc"));
  }
}

std::optional<std::uint64_t> StopKey::next_time_ns() const {
  std::optional<std::uint64_t> next;
  for (const Moment& m : stops_) {
    if (!typed_ && !m.is_pass() && (!next || m.at < *next)) {
      next = m.at;
    }
  }
  return next;
}

}  // namespace host
