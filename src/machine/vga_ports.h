// The VGA's ports that a program of mode 13h uses: the DAC's palette and the raster's status.
//
// Source: IBM, "Personal System/2 Hardware Interface Technical Reference", its VGA chapters (port
// numbers and the status bit: documented).
//
//   port  write                          read
//   3C8   DAC entry index for writing    -
//   3C9   red, green, blue of the entry  -
//         in turn, 6-bit levels; after
//         blue the index moves on
//   3DA   -                              input status 1: bit 3 vertical retrace
#pragma once

#include <cstdint>

namespace machine::vga {

inline constexpr std::uint16_t kDacWriteIndexPort = 0x3C8;
inline constexpr std::uint16_t kDacDataPort = 0x3C9;
inline constexpr std::uint16_t kInputStatusPort = 0x3DA;
inline constexpr std::uint8_t kStatusVerticalRetrace = 0x08;  // bit 3 of input status 1

}  // namespace machine::vga
