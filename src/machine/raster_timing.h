// The VGA's raster timing in mode 13h (and the 400-line text modes): 449 lines of 31.778 us,
// 70.086 frames a second. Of each frame's lines, 400 are active display, 12 front porch, 2 the
// vertical sync pulse and 35 back porch; frame k's active display starts k / 70.086 s after
// power-on.
//
// Source: IBM, "Personal System/2 Hardware Interface Technical Reference", its VGA chapters (a
// 25.175 MHz dot clock and 800 dots a line, so 31.778 us a line; the 400-line timing of 449 lines
// with its porches and sync: documented). That the emulated PC's first frame starts at power-on is
// assumed.
#pragma once

#include <cstdint>

namespace machine {

inline constexpr std::uint64_t kFramesPer1000s = 70'086;  // 70.086 Hz
inline constexpr std::uint64_t kLinesPerFrame = 449;
inline constexpr std::uint64_t kActiveLines = 400;
inline constexpr std::uint64_t kFrontPorchLines = 12;
inline constexpr std::uint64_t kSyncLines = 2;

// The first whole nanosecond of frame k's active display.
std::uint64_t FrameStartNs(std::uint64_t frame);
// The frame whose active display began at or before time_ns.
std::uint64_t FrameAt(std::uint64_t time_ns);
// The first and last whole nanoseconds of the sync pulse of the frame whose active display
// begins at frame k.
struct SyncPulse {
  std::uint64_t first_ns;
  std::uint64_t last_ns;
};
SyncPulse SyncPulseOf(std::uint64_t frame);

}  // namespace machine
