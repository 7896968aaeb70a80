#include "host/recorders/trace_writer.h"

#include <fmt/format.h>

#include <cstdio>
#include <iterator>

#include "machine/vga_ports.h"

namespace host {
namespace {

constexpr std::size_t kFlushBytes = 1 << 16;
constexpr std::string_view kPortReadLine = "in {:04X} {:02X}";

}  // namespace

std::string EscapeTraceText(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      escaped += "\\\\";
    } else if (byte < 0x20 || byte > 0x7E) {
      fmt::format_to(std::back_inserter(escaped), "\\x{:02X}", byte);
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::uint64_t LargestTraceBytesPerSecond(const machine::CostTable& costs) {
  // A read of the status port at a time of ten digits: from 1 s to 10 s into the run.
  constexpr std::uint64_t kTypicalTimeNs = 1'000'000'000;
  const std::size_t line_bytes =
      fmt::formatted_size("{} ", kTypicalTimeNs) +
      fmt::formatted_size(fmt::runtime(kPortReadLine), machine::vga::kInputStatusPort, 0) + 1;
  return machine::kNsPerSecond / costs.port_access_ns * line_bytes;
}

TraceWriter::TraceWriter(const std::filesystem::path& path, std::unique_ptr<ByteSink> sink)
    : path_(path), file_(std::move(sink)) {
  buffer_.append(kHeader);
  buffer_ += '\n';
}

template <typename... Args>
void TraceWriter::Line(std::uint64_t time_ns, std::string_view format, const Args&... args) {
  auto out = fmt::format_to(std::back_inserter(buffer_), "{} ", time_ns);
  fmt::vformat_to(out, format, fmt::make_format_args(args...));
  buffer_ += '\n';
  FlushWhenFull();
}

void TraceWriter::FlushWhenFull() {
  if (buffer_.size() >= kFlushBytes) {
    Flush();
  }
}

void TraceWriter::Flush() {
  file_->Write(buffer_);
  buffer_.clear();
}

std::optional<std::string> TraceWriter::Finish(std::uint64_t) {
  Flush();
  return CommitFile(*file_, path_);
}

void TraceWriter::PortWritten(std::uint64_t time_ns, std::uint16_t port, std::uint8_t value) {
  Line(time_ns, "out {:04X} {:02X}", port, value);
}

void TraceWriter::PortRead(std::uint64_t time_ns, std::uint16_t port, std::uint8_t value) {
  Line(time_ns, kPortReadLine, port, value);
}

void TraceWriter::FrameBufferWritten(std::uint64_t time_ns, std::uint16_t offset,
                                     std::uint8_t value) {
  Line(time_ns, "fb {} {:02X}", offset, value);
}

void TraceWriter::KeyPolled(std::uint64_t time_ns, std::uint64_t, std::string_view key_text) {
  std::string bytes;
  for (const char c : key_text) {
    fmt::format_to(std::back_inserter(bytes), " {:02X}", static_cast<unsigned char>(c));
  }
  Line(time_ns, "key{}", bytes);
}

void TraceWriter::KeyWaited(std::uint64_t time_ns, std::uint8_t character) {
  Line(time_ns, "keywait {:02X}", character);
}

void TraceWriter::RandomDrawn(std::uint64_t time_ns, double value) {
  // printf's %a reads back exactly and is the C99 form that other tools parse.
  char hex[32];
  std::snprintf(hex, sizeof hex, "%a", value);
  Line(time_ns, "rnd {}", hex);
}

void TraceWriter::CommandRun(std::uint64_t time_ns, std::string_view command) {
  Line(time_ns, "run {}", EscapeTraceText(command));
}

void TraceWriter::ModeSet(std::uint64_t time_ns, std::uint8_t mode) {
  Line(time_ns, "mode {:02X}", mode);
}

void TraceWriter::ConsolePrinted(std::uint64_t time_ns, std::string_view text) {
  Line(time_ns, "print {}", EscapeTraceText(text));
}

void TraceWriter::ConsoleNewLine(std::uint64_t time_ns) {
  Line(time_ns, "newline");
}

void TraceWriter::KeyLineHidden(std::uint64_t time_ns) {
  Line(time_ns, "hidekeyline");
}

void TraceWriter::ErrorStopped(std::uint64_t time_ns, int number) {
  Line(time_ns, "error {}", number);
}

void TraceWriter::ProgramEnded(std::uint64_t time_ns, int exit_status) {
  Line(time_ns, "end {}", exit_status);
}

}  // namespace host
