// The machine trace: one line for every machine operation that the program calls, in call
// order, with its virtual time (the format is described in docs/trace-format.md).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "host/platform/byte_sink.h"
#include "host/recorders/recorder.h"
#include "machine/operation_observer.h"
#include "machine/virtual_clock.h"

namespace host {

class TraceWriter final : public Recorder, public machine::OperationObserver {
 public:
  static constexpr std::string_view kHeader = "fmnoise-trace 1";

  TraceWriter(const std::filesystem::path& path, std::unique_ptr<ByteSink> sink);

  void PortWritten(std::uint64_t time_ns, std::uint16_t port, std::uint8_t value) override;
  void PortRead(std::uint64_t time_ns, std::uint16_t port, std::uint8_t value) override;
  void FrameBufferWritten(std::uint64_t time_ns, std::uint16_t offset, std::uint8_t value) override;
  void KeyPolled(std::uint64_t time_ns, std::uint64_t polls, std::string_view key_text) override;
  void KeyWaited(std::uint64_t time_ns, std::uint8_t character) override;
  void RandomDrawn(std::uint64_t time_ns, double value) override;
  void CommandRun(std::uint64_t time_ns, std::string_view command) override;
  void ModeSet(std::uint64_t time_ns, std::uint8_t mode) override;
  void ConsolePrinted(std::uint64_t time_ns, std::string_view text) override;
  void ConsoleNewLine(std::uint64_t time_ns) override;
  void KeyLineHidden(std::uint64_t time_ns) override;
  void ErrorStopped(std::uint64_t time_ns, int number) override;
  void ProgramEnded(std::uint64_t time_ns, int exit_status) override;

  std::optional<std::string> Finish(std::uint64_t end_ns) override;

 private:
  template <typename... Args>
  void Line(std::uint64_t time_ns, std::string_view format, const Args&... args);
  void FlushWhenFull();
  void Flush();

  std::filesystem::path path_;
  std::unique_ptr<ByteSink> file_;
  std::string buffer_;
};

// The most a trace grows by in a virtual second at these costs: while the flash waits for the
// display's retrace, the program reads the status port back to back, and every read is a line.
// At speed 1 that is 22 MB, at speed 1000 (a read every nanosecond) 22 GB.
std::uint64_t LargestTraceBytesPerSecond(const machine::CostTable& costs);

// A text as a trace line carries it: "\\" for a backslash, "\xHH" for a byte outside 0x20..0x7E.
std::string EscapeTraceText(std::string_view text);

}  // namespace host
