// Hears every machine operation that the program calls, with its virtual time: the machine
// trace and the key recorder are observers. Each event is stamped with the clock as the
// operation takes effect, before the operation's cost is counted.
#pragma once

#include <cstdint>
#include <string_view>

namespace machine {

class OperationObserver {
 public:
  virtual ~OperationObserver() = default;
  virtual void PortWritten(std::uint64_t time_ns, std::uint16_t port, std::uint8_t value) = 0;
  virtual void PortRead(std::uint64_t time_ns, std::uint16_t port, std::uint8_t value) = 0;
  // offset after the fold of negative offsets, 0..65535
  virtual void FrameBufferWritten(std::uint64_t time_ns, std::uint16_t offset,
                                  std::uint8_t value) = 0;
  virtual void KeyPolled(std::uint64_t time_ns, std::string_view key_text) = 0;
  virtual void KeyWaited(std::uint64_t time_ns, std::uint8_t character) = 0;
  virtual void RandomDrawn(std::uint64_t time_ns, double value) = 0;
  virtual void CommandRun(std::uint64_t time_ns, std::string_view command) = 0;
  // Every BIOS mode set, whichever operation made it.
  virtual void ModeSet(std::uint64_t time_ns, std::uint8_t mode) = 0;
  virtual void ConsolePrinted(std::uint64_t time_ns, std::string_view text) = 0;
  virtual void ConsoleNewLine(std::uint64_t time_ns) = 0;
  virtual void KeyLineHidden(std::uint64_t time_ns) = 0;
  virtual void ErrorStopped(std::uint64_t time_ns, int number) = 0;
  virtual void ProgramEnded(std::uint64_t time_ns, int exit_status) = 0;
};

}  // namespace machine
