// Voice 0's frequency write by write: the demonstration's noise is voice 0 retuned on every
// pass of its loop, and each impact keys it on again. The strip keeps, for the last
// kStripSpanNs of virtual time, every write to voice 0's F-number or key/block register with
// the frequency it leaves set, and marks the writes that key the voice on (an impact).
#pragma once

#include <cstdint>
#include <deque>

#include "host/inspector/chip_fields.h"

namespace host::inspector {

inline constexpr std::uint64_t kStripSpanNs = 4'000'000'000;

struct StripPoint {
  std::uint64_t time_ns;
  double frequency_hz;
  bool keyed_on;  // this write turned KON from 0 to 1
};

class FrequencyStrip {
 public:
  // registers: the file after the write.
  void RegisterWritten(std::uint64_t time_ns, std::uint8_t reg, const RegisterFile& registers);
  // Forgets the points older than kStripSpanNs before now_ns.
  void Advance(std::uint64_t now_ns);
  const std::deque<StripPoint>& points() const { return points_; }

 private:
  std::deque<StripPoint> points_;  // oldest first
  bool keyed_ = false;
};

}  // namespace host::inspector
