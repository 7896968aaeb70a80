#include "host/live_keyboard.h"

#include "machine/bios_keys.h"
#include "machine/raster_timing.h"

namespace host {

void LiveKeyboard::Type(machine::BiosKey key) {
  const std::lock_guard lock(mutex_);
  typed_.push_back(key);
}

void LiveKeyboard::DeliverKeys(machine::Keyboard& keyboard, std::uint64_t now_ns,
                               machine::KeyRead read) {
  if (read == machine::KeyRead::Poll) {
    ++polls_;
  }
  {
    const std::lock_guard lock(mutex_);
    for (const machine::BiosKey key : typed_) {
      keyboard.Type(key);
    }
    typed_.clear();
  }
  const bool stop_due =
      (stop_time_ns_ && *stop_time_ns_ <= now_ns) || (stop_pass_ && *stop_pass_ <= polls_);
  if (!stop_typed_ && stop_due) {
    stop_typed_ = keyboard.Type(*machine::KeyForName("Esc"));
  }
}

std::uint64_t LiveKeyboard::IdleUntil(std::uint64_t now_ns) {
  return machine::FrameStartNs(machine::FrameAt(now_ns) + 1);
}

}  // namespace host
