// A serial line to a board that carries a sound chip, set up as those boards take it: 115200
// baud, 8 data bits, no parity, one stop bit, raw (no line editing, no translation, no flow
// control, the modem lines ignored).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace host {

// What one byte costs on the line: a start bit, eight data bits and a stop bit at 115200 baud.
inline constexpr std::uint32_t kSerialBaud = 115'200;
inline constexpr std::uint32_t kSerialBitsPerByte = 10;

class SerialLine {
 public:
  // The line, open and set up; or the one line that says why it cannot be ("cannot open
  // /dev/ttyACM0: No such file or directory").
  static std::variant<std::unique_ptr<SerialLine>, std::string> Open(
      const std::filesystem::path& device);
  ~SerialLine();
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  // Whether the line has modem control lines, as a UART or a USB serial bridge has and a
  // pseudo-terminal has not. Opening such a line raises DTR, which restarts an Arduino.
  bool has_modem_lines() const { return modem_lines_; }
  // Hands every byte to the line, waiting for room as long as it keeps taking them; the reason
  // when it cannot (the device went away, or took nothing for `stall`).
  std::optional<std::string> Write(std::span<const std::uint8_t> bytes,
                                   std::chrono::milliseconds stall);
  // Waits until every byte handed to the line has left, at most `longest`; what is still waiting
  // then is dropped.
  void Drain(std::chrono::milliseconds longest);

 private:
  SerialLine(int fd, bool modem_lines) : fd_(fd), modem_lines_(modem_lines) {}

  int fd_;
  bool modem_lines_;
};

}  // namespace host
