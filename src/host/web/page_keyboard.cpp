#include "host/web/page_keyboard.h"

#include <algorithm>

namespace host {

void PageKeyboard::DeliverKeys(machine::Keyboard& keyboard, const machine::KeyLook& look) {
  script_.TypeDue(keyboard, look);
  person_.DeliverKeys(keyboard, look);
}

std::uint64_t PageKeyboard::IdleUntil(std::uint64_t now_ns) {
  std::uint64_t until = person_.IdleUntil(now_ns);
  if (const auto next_ns = script_.next_time_ns()) {
    until = std::min(until, std::max(*next_ns, now_ns));
  }
  return until;
}

}  // namespace host
