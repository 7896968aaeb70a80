#include "host/interactive/live_keyboard.h"

#include "machine/raster_timing.h"

namespace host {

void LiveKeyboard::Type(machine::BiosKey key) {
  const std::lock_guard lock(mutex_);
  typed_.push_back(key);
}

void LiveKeyboard::DeliverKeys(machine::Keyboard& keyboard, const machine::KeyLook& look) {
  {
    const std::lock_guard lock(mutex_);
    for (const machine::BiosKey key : typed_) {
      keyboard.Type(key);
    }
    typed_.clear();
  }
  stop_.Press(keyboard, look);
}

std::uint64_t LiveKeyboard::IdleUntil(std::uint64_t now_ns) {
  return machine::FrameStartNs(machine::FrameAt(now_ns) + 1);
}

}  // namespace host
