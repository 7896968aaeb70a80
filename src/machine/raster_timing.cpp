#include "machine/raster_timing.h"

namespace machine {
namespace {

using Wide = unsigned __int128;  // times of hours in ns times line rates overflow 64 bits
constexpr Wide kNsPer1000s = 1'000'000'000'000;

}  // namespace

std::uint64_t FrameStartNs(std::uint64_t frame) {
  return static_cast<std::uint64_t>((Wide{frame} * kNsPer1000s + kFramesPer1000s - 1) /
                                    kFramesPer1000s);
}

std::uint64_t FrameAt(std::uint64_t time_ns) {
  return static_cast<std::uint64_t>(Wide{time_ns} * kFramesPer1000s / kNsPer1000s);
}

SyncPulse SyncPulseOf(std::uint64_t frame) {
  // Line L begins at the first whole ns at or after L / (70.086 * 449) s.
  const auto line_start = [](std::uint64_t line) {
    const Wide lines_per_1000s = Wide{kFramesPer1000s} * kLinesPerFrame;
    return static_cast<std::uint64_t>((Wide{line} * kNsPer1000s + lines_per_1000s - 1) /
                                      lines_per_1000s);
  };
  const std::uint64_t first_line = frame * kLinesPerFrame + kActiveLines + kFrontPorchLines;
  return {line_start(first_line), line_start(first_line + kSyncLines) - 1};
}

}  // namespace machine
