#include "host/serial_chip/board_protocol.h"

namespace host {
namespace {

constexpr std::uint8_t kStartMark = 0x80;  // bit 7: the first byte of a write
constexpr std::uint8_t kSevenBits = 0x7F;

}  // namespace

std::array<std::uint8_t, kBoardBytesPerWrite> EncodeForBoard(const ChipWrite& write) {
  return {static_cast<std::uint8_t>(kStartMark | (write.bank & 1) << 2 | write.reg >> 6),
          static_cast<std::uint8_t>((write.reg & 0x3F) << 1 | write.value >> 7),
          static_cast<std::uint8_t>(write.value & kSevenBits)};
}

}  // namespace host
