// A long headless render's progress on a terminal: virtual time done (of the whole, when the run
// has a time to stop at), how many times faster than real time it goes, and the time left,
// redrawn in place on standard error a few times a second and cleared at the end. Nothing when
// standard error is not a terminal (a pipe, a log file) or when asked to be quiet.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "machine/host_link.h"

namespace host {

class Progress final : public machine::Pacer {
 public:
  // total_ns: the virtual time the run stops at, if it is known.
  explicit Progress(std::optional<std::uint64_t> total_ns);
  ~Progress() override;
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Never waits: a headless run goes as fast as it can.
  void Pace(std::uint64_t frame_start_ns) override;

 private:
  using Clock = std::chrono::steady_clock;

  std::optional<std::uint64_t> total_ns_;
  const Clock::time_point start_ = Clock::now();
  Clock::time_point next_draw_;
  bool drawn_ = false;
};

}  // namespace host
