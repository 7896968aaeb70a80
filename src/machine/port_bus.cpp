#include "machine/port_bus.h"

namespace machine {

void PortBus::Map(std::uint16_t port, PortDevice& device) {
  mappings_.push_back({port, &device});
}

PortDevice* PortBus::DeviceAt(std::uint16_t port) const {
  for (const Mapping& m : mappings_) {
    if (m.port == port) {
      return m.device;
    }
  }
  return nullptr;
}

void PortBus::Write(std::uint16_t port, std::uint8_t value) {
  if (PortDevice* device = DeviceAt(port)) {
    device->PortWritten(port, value);
  }
}

std::uint8_t PortBus::Read(std::uint16_t port) {
  PortDevice* device = DeviceAt(port);
  return device ? device->PortRead(port) : kOpenBus;
}

}  // namespace machine
