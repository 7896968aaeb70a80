// The YM3812 (OPL2) at ports 0x388 (register select, status on read) and 0x389 (data).
//
// The chip's registers are write-only: a write to 0x388 latches a register number, a write to
// 0x389 stores a byte into the latched register. Reading either port gives the status register:
//
//   bit  7    6    5    4..0
//        IRQ  T1   T2   (0x06 on a YM3812)
//
// The program never starts the timers, so an idle chip reads 0x06.
#pragma once

#include <array>
#include <cstdint>

#include "machine/port_bus.h"

namespace machine {

inline constexpr std::uint16_t kFmAddressPort = 0x388;
inline constexpr std::uint16_t kFmDataPort = 0x389;

class FmChip : public PortDevice {
 public:
  static constexpr std::uint8_t kIdleStatus = 0x06;  // no timer expired, no interrupt

  void PortWritten(std::uint16_t port, std::uint8_t value) override;
  std::uint8_t PortRead(std::uint16_t port) override;

  std::uint8_t selected_register() const { return selected_; }
  // The last byte written to register number `index` (0 at power-on).
  std::uint8_t register_value(std::uint8_t index) const { return registers_[index]; }

 private:
  std::uint8_t selected_ = 0;
  std::array<std::uint8_t, 256> registers_{};
};

}  // namespace machine
