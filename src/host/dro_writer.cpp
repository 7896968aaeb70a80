#include "host/dro_writer.h"

#include <algorithm>

#include "host/little_endian.h"

namespace host {
namespace {

constexpr std::size_t kFlushBytes = 1 << 16;
constexpr std::uint64_t kMsPerSecond = 1'000;  // DRO counts time in milliseconds
constexpr std::uint64_t kLongDelayUnitMs = 256;
constexpr std::size_t kPairsField = 12;

}  // namespace

const std::vector<std::uint8_t>& DroWriter::ChipRegisters() {
  static const std::vector<std::uint8_t> registers = [] {
    // Test, timer 1, timer 2, timer control, CSM/keyboard split.
    std::vector<std::uint8_t> r = {0x01, 0x02, 0x03, 0x04, 0x08};
    // The 18 operators of each operator register group; offsets 0x06, 0x07, 0x0E, 0x0F are holes.
    const auto operators = [&r](std::uint8_t base) {
      for (int offset = 0; offset < 0x16; ++offset) {
        if ((offset & 0x07) < 6) {
          r.push_back(static_cast<std::uint8_t>(base + offset));
        }
      }
    };
    const auto voices = [&r](std::uint8_t base) {
      for (int voice = 0; voice < 9; ++voice) {
        r.push_back(static_cast<std::uint8_t>(base + voice));
      }
    };
    operators(0x20);
    operators(0x40);
    operators(0x60);
    operators(0x80);
    voices(0xA0);
    voices(0xB0);
    r.push_back(0xBD);  // rhythm and depths
    voices(0xC0);
    operators(0xE0);
    return r;
  }();
  return registers;
}

DroWriter::DroWriter(const std::filesystem::path& path) : file_(path) {
  code_of_.fill(-1);
  const std::vector<std::uint8_t>& registers = ChipRegisters();
  for (std::size_t code = 0; code < registers.size(); ++code) {
    code_of_[registers[code]] = static_cast<int>(code);
  }
  const auto codes = static_cast<std::uint8_t>(registers.size());
  buffer_ = "DBRAWOPL";
  AppendLe(buffer_, 2, 2);  // version 2.0
  AppendLe(buffer_, 0, 2);
  AppendLe(buffer_, 0, 4);  // pairs and milliseconds, filled in by Finish
  AppendLe(buffer_, 0, 4);
  buffer_ += '\0';                          // hardware: OPL2
  buffer_ += '\0';                          // format: pairs interleaved
  buffer_ += '\0';                          // no compression
  buffer_ += static_cast<char>(codes);      // short delay: count + 1 ms
  buffer_ += static_cast<char>(codes + 1);  // long delay: (count + 1) * 256 ms
  buffer_ += static_cast<char>(codes);
  buffer_.append(registers.begin(), registers.end());
}

void DroWriter::Pair(std::uint8_t code, std::uint8_t value) {
  buffer_ += static_cast<char>(code);
  buffer_ += static_cast<char>(value);
  ++pairs_;
  if (buffer_.size() >= kFlushBytes) {
    file_.Write(buffer_);
    buffer_.clear();
  }
}

void DroWriter::DelayUntil(std::uint64_t ms) {
  const auto codes = static_cast<std::uint8_t>(ChipRegisters().size());
  std::uint64_t delay = ms - ms_;
  ms_ = ms;
  while (delay > kLongDelayUnitMs) {
    const std::uint64_t units = std::min<std::uint64_t>(delay / kLongDelayUnitMs, 256);
    Pair(codes + 1, static_cast<std::uint8_t>(units - 1));
    delay -= units * kLongDelayUnitMs;
  }
  if (delay > 0) {
    Pair(codes, static_cast<std::uint8_t>(delay - 1));
  }
}

void DroWriter::RegisterWritten(std::uint64_t time_ns, std::uint8_t reg, std::uint8_t value) {
  if (code_of_[reg] < 0) {
    return;
  }
  DelayUntil(machine::SampleAt(time_ns, kMsPerSecond));
  Pair(static_cast<std::uint8_t>(code_of_[reg]), value);
}

std::optional<std::string> DroWriter::Finish(std::uint64_t end_ns) {
  DelayUntil(std::max(ms_, machine::SampleAt(end_ns, kMsPerSecond)));
  file_.Write(buffer_);
  buffer_.clear();
  file_.Patch(kPairsField,
              Le32(static_cast<std::uint32_t>(pairs_)) + Le32(static_cast<std::uint32_t>(ms_)));
  return file_.Commit();
}

}  // namespace host
