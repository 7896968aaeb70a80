// How the serial boards with a YM3812 or a YMF262 (an Arduino and the chip, or a USB OPL3
// board) take a register write: three bytes, the first marked by bit 7 so that a board that
// comes in mid-stream finds the start of the next write.
//
//   byte   7   6   5   4   3   2   1   0
//   0      1   0   0   0   0   B   R7  R6     B: the YMF262's register bank (0 on a YM3812)
//   1      0   R5  R4  R3  R2  R1  R0  V7
//   2      0   V6  V5  V4  V3  V2  V1  V0
//
// Source: the protocol as the OPL2 Audio Board and OPL3 Duo projects document it (bit 3 of
// byte 0 picks the second chip of a two-chip board; a one-chip board has it 0): documented.
#pragma once

#include <array>
#include <cstdint>

namespace host {

inline constexpr std::size_t kBoardBytesPerWrite = 3;

// One register write as a board takes it.
struct ChipWrite {
  std::uint8_t bank;  // 0, or 1 for the YMF262's registers 0x100-0x1FF
  std::uint8_t reg;
  std::uint8_t value;
};

std::array<std::uint8_t, kBoardBytesPerWrite> EncodeForBoard(const ChipWrite& write);

}  // namespace host
