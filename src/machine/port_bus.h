// The PC's I/O port space: byte-wide IN and OUT routed to the device that decodes the port.
#pragma once

#include <cstdint>
#include <vector>

namespace machine {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual void PortWritten(std::uint16_t port, std::uint8_t value) = 0;
  virtual std::uint8_t PortRead(std::uint16_t port) = 0;
};

class PortBus {
 public:
  // A port that no card decodes reads as 0xFF: nothing drives the data lines.
  static constexpr std::uint8_t kOpenBus = 0xFF;

  void Map(std::uint16_t port, PortDevice& device);
  void Write(std::uint16_t port, std::uint8_t value);
  std::uint8_t Read(std::uint16_t port);

 private:
  PortDevice* DeviceAt(std::uint16_t port) const;

  struct Mapping {
    std::uint16_t port;
    PortDevice* device;
  };
  std::vector<Mapping> mappings_;  // a handful of ports: a search beats a 64 K table
};

}  // namespace machine
