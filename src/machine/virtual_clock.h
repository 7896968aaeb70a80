// The emulated PC's only notion of time: integer nanoseconds since power-on.
//
// Nothing inside the PC reads a wall clock. Time advances only by the work the program does:
// each machine operation costs a fixed amount from the cost table, and the FM settle loop a
// fixed amount per pass. The defaults model a PC of the late 1980s; --speed X divides every
// cost by X (each cost rounded once to the nearest nanosecond).
//
// Source: none measured. The costs are assumed: they are chosen to give a main-loop pass of
// about 1.6 ms, as a compiled program of the time on a PC AT-class machine would take.
#pragma once

#include <cstdint>

namespace machine {

inline constexpr std::uint64_t kNsPerSecond = 1'000'000'000;  // the clock counts nanoseconds

struct CostTable {
  std::uint64_t settle_pass_ns = 12'000;        // one pass of the FM settle loop
  std::uint64_t port_access_ns = 1'000;         // one IN or OUT
  std::uint64_t frame_buffer_store_ns = 2'000;  // one byte stored into display memory
  std::uint64_t key_poll_ns = 20'000;           // one look at the BIOS keyboard buffer

  // The default costs divided by speed (> 0).
  static CostTable AtSpeed(double speed);
};

class VirtualClock {
 public:
  explicit VirtualClock(CostTable costs = {}) : costs_(costs) {}

  std::uint64_t now_ns() const { return now_ns_; }
  const CostTable& costs() const { return costs_; }

  void Advance(std::uint64_t ns) { now_ns_ += ns; }
  // Moves forward to time_ns; a time in the past leaves the clock where it is.
  void AdvanceTo(std::uint64_t time_ns) {
    if (time_ns > now_ns_) {
      now_ns_ = time_ns;
    }
  }

 private:
  CostTable costs_;
  std::uint64_t now_ns_ = 0;
};

// The sample of a stream at rate_hz that time_ns falls in: sample n covers the time
// [n, n+1) / rate_hz s, so this is also the number of samples complete by time_ns.
std::uint64_t SampleAt(std::uint64_t time_ns, std::uint64_t rate_hz);

}  // namespace machine
