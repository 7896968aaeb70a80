#include "machine/fm_chip.h"

namespace machine {

void FmChip::PortWritten(std::uint16_t port, std::uint8_t value) {
  if (port == kFmAddressPort) {
    selected_ = value;
  } else {
    registers_[selected_] = value;
  }
}

std::uint8_t FmChip::PortRead(std::uint16_t) {
  return kIdleStatus;
}

}  // namespace machine
