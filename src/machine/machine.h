// The machine interface: every operation the demonstration program needs of the PC.
//
// The program reaches the hardware and DOS only through this class. Each operation is called
// from the program's one thread and completes before it returns; none calls back into the
// program. Numbers that the program hands over are its single-precision cells widened to double;
// where an operation needs an integer it converts by rounding to nearest, ties to even, and a
// value outside the target range stops the program with error 6.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace machine {

// A byte string: key texts, console texts, command texts.
using Text = std::string;

// Error numbers that the machine layer raises through ErrorStop.
inline constexpr int kErrorReadPastData = 4;    // read past the end of the program's data
inline constexpr int kErrorIllegalRequest = 5;  // no COMSPEC entry, or no EGA/VGA adapter
inline constexpr int kErrorOverflow = 6;        // a number too large for its integer conversion

// Round to nearest, ties to even; nothing when the result does not fit the target type.
std::optional<std::int16_t> RoundToInt16(double value);
std::optional<std::int32_t> RoundToInt32(double value);

// Thrown by EndProgram (and so by ErrorStop) to leave the program: the operation does not return.
struct ProgramEnded {
  int exit_status;
};

class Machine {
 public:
  virtual ~Machine() = default;

  // One byte-wide output: the value converted to a signed 16-bit integer, its low 8 bits sent.
  virtual void PortWrite(std::uint16_t port, double value) = 0;
  // One byte-wide input.
  virtual std::uint8_t PortRead(std::uint16_t port) = 0;
  // One byte into the 64 KiB window at segment 0xA000; offsets -32768..-1 address 65536 + offset.
  virtual void FrameBufferWrite(double offset, double value) = 0;
  // The oldest waiting key as text ("" when none, one byte for a character, 0 and the scan code
  // for a key without one); never waits, echoes nothing.
  virtual Text KeyPoll() = 0;
  // Waits for a key and gives its character code as a one-byte text (0 for an extended key).
  virtual Text KeyWait() = 0;
  virtual void ConsolePrint(const Text& text) = 0;
  virtual void ConsoleNewLine() = 0;
  // Mode 0x10 (640x350, 16 colours), then mode 2 (80x25 text).
  virtual void SetTextMode() = 0;
  virtual void HideKeyLine() = 0;
  // Runs the command through the interpreter named by the environment's COMSPEC entry.
  virtual void RunCommand(const Text& command) = 0;
  // The next number of the one pseudo-random sequence, in [0, 1), never 1.
  virtual double RandomUnit() = 0;
  [[noreturn]] virtual void EndProgram() = 0;
  [[noreturn]] virtual void ErrorStop(int number) = 0;

  // The program's only busy loop (the FM settle pause) reports the loop passes it made, so that
  // the virtual clock can count the work.
  virtual void CpuDelay(int passes) = 0;

  // The program's own integer conversion: out of range stops with error 6.
  std::int16_t ToInteger16(double value);
};

}  // namespace machine
