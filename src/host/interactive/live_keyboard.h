// The keyboard of an interactive run: keys typed by a person reach the emulated PC's BIOS
// buffer at its next key read (a full buffer drops them, as the BIOS does). The stop key of
// --seconds and --passes is pressed as in a headless run (stop_key.h).
#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include "host/run/stop_key.h"
#include "machine/host_link.h"

namespace host {

class LiveKeyboard final : public machine::KeySource {
 public:
  explicit LiveKeyboard(std::vector<Moment> stops) : stop_(std::move(stops)) {}

  // From the front end's thread.
  void Type(machine::BiosKey key);

  void DeliverKeys(machine::Keyboard& keyboard, const machine::KeyLook& look) override;
  // A key wait idles a frame at a time; the front end paces each frame to the wall clock.
  std::uint64_t IdleUntil(std::uint64_t now_ns) override;

 private:
  std::mutex mutex_;
  std::deque<machine::BiosKey> typed_;
  StopKey stop_;
};

}  // namespace host
