// The stop key of --seconds and --passes: Esc pressed at the first of its moments that comes,
// and held down: if the keyboard buffer is full it goes in at the next look that finds room, so
// a run always ends.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/moment/moment.h"
#include "machine/host_link.h"

namespace host {

class StopKey {
 public:
  explicit StopKey(std::vector<Moment> stops) : stops_(std::move(stops)) {}

  // Types Esc when a stop is due by this look and it has not gone in yet.
  void Press(machine::Keyboard& keyboard, const machine::KeyLook& look);
  // The time of the earliest timed stop still to come.
  std::optional<std::uint64_t> next_time_ns() const;

 private:
  std::vector<Moment> stops_;
  bool typed_ = false;
};

}  // namespace host
