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

bool InVerticalSync(std::uint64_t time_ns) {
  const auto line =
      static_cast<std::uint64_t>(Wide{time_ns} * kFramesPer1000s * kLinesPerFrame / kNsPer1000s);
  const std::uint64_t line_in_frame = line % kLinesPerFrame;
  constexpr std::uint64_t kSyncStart = kActiveLines + kFrontPorchLines;
  return line_in_frame >= kSyncStart && line_in_frame < kSyncStart + kSyncLines;
}

}  // namespace machine
