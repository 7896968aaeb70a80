// The keyboard of an interactive run: keys typed by a person reach the emulated PC's BIOS
// buffer at its next key read (a full buffer drops them, as the BIOS does). --seconds and
// --passes press Esc at their virtual time or before their pass's key read, held until the
// buffer has room.
#pragma once

#include <deque>
#include <mutex>
#include <optional>

#include "machine/host_link.h"

namespace host {

class LiveKeyboard final : public machine::HostLink {
 public:
  LiveKeyboard(std::optional<std::uint64_t> stop_time_ns, std::optional<std::uint64_t> stop_pass)
      : stop_time_ns_(stop_time_ns), stop_pass_(stop_pass) {}

  // From the front end's thread.
  void Type(machine::BiosKey key);

  void DeliverKeys(machine::Keyboard& keyboard, std::uint64_t now_ns,
                   machine::KeyRead read) override;
  // A key wait idles a frame at a time; the front end paces each frame to the wall clock.
  std::uint64_t IdleUntil(std::uint64_t now_ns) override;

 private:
  std::mutex mutex_;
  std::deque<machine::BiosKey> typed_;
  std::optional<std::uint64_t> stop_time_ns_;
  std::optional<std::uint64_t> stop_pass_;
  std::uint64_t polls_ = 0;
  bool stop_typed_ = false;
};

}  // namespace host
