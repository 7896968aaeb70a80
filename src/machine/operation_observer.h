// Hears every machine operation that the program calls, with its virtual time: the machine
// trace and the screenshots are observers. Each event is stamped with the clock as the
// operation takes effect, before the operation's cost is counted. An observer overrides the
// events it needs.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/keyboard.h"

namespace machine {

class OperationObserver {
 public:
  virtual ~OperationObserver() = default;
  virtual void PortWritten(std::uint64_t /*time_ns*/, std::uint16_t /*port*/,
                           std::uint8_t /*value*/) {}
  virtual void PortRead(std::uint64_t /*time_ns*/, std::uint16_t /*port*/, std::uint8_t /*value*/) {
  }
  // offset after the fold of negative offsets, 0..65535
  virtual void FrameBufferWritten(std::uint64_t /*time_ns*/, std::uint16_t /*offset*/,
                                  std::uint8_t /*value*/) {}
  // A key taken from the keyboard buffer, its whole key word; the poll's or the wait's own event
  // follows at the same time.
  virtual void KeyTaken(std::uint64_t /*time_ns*/, BiosKey /*key*/) {}
  // polls: the key polls of the run so far, this one included (the pass's number)
  virtual void KeyPolled(std::uint64_t /*time_ns*/, std::uint64_t /*polls*/,
                         std::string_view /*key_text*/) {}
  virtual void KeyWaited(std::uint64_t /*time_ns*/, std::uint8_t /*character*/) {}
  virtual void RandomDrawn(std::uint64_t /*time_ns*/, double /*value*/) {}
  virtual void CommandRun(std::uint64_t /*time_ns*/, std::string_view /*command*/) {}
  // Every BIOS mode set, whichever operation made it.
  virtual void ModeSet(std::uint64_t /*time_ns*/, std::uint8_t /*mode*/) {}
  virtual void ConsolePrinted(std::uint64_t /*time_ns*/, std::string_view /*text*/) {}
  virtual void ConsoleNewLine(std::uint64_t /*time_ns*/) {}
  virtual void KeyLineHidden(std::uint64_t /*time_ns*/) {}
  virtual void ErrorStopped(std::uint64_t /*time_ns*/, int /*number*/) {}
  virtual void ProgramEnded(std::uint64_t /*time_ns*/, int /*exit_status*/) {}
};

}  // namespace machine
