#include "host/recorders/dro_writer.h"

#include <algorithm>

#include "host/recorders/little_endian.h"

namespace host {
namespace {

constexpr std::size_t kFlushBytes = 1 << 16;
constexpr std::uint64_t kMsPerSecond = 1'000;  // DRO counts time in milliseconds
constexpr std::uint64_t kLongDelayUnitMs = 256;
constexpr std::size_t kPairsField = 12;

}  // namespace

const std::vector<std::uint8_t>& DroWriter::ChipRegisters() {
  static const std::vector<std::uint8_t> registers = [] {
    std::vector<std::uint8_t> r;
    for (int reg = 0; reg < 256; ++reg) {
      if (machine::opl2::IsChipRegister(static_cast<std::uint8_t>(reg))) {
        r.push_back(static_cast<std::uint8_t>(reg));
      }
    }
    return r;
  }();
  return registers;
}

DroWriter::DroWriter(const std::filesystem::path& path, std::unique_ptr<ByteSink> sink)
    : path_(path), file_(std::move(sink)) {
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
    file_->Write(buffer_);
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
  file_->Write(buffer_);
  buffer_.clear();
  file_->WriteAt(kPairsField,
                 Le32(static_cast<std::uint32_t>(pairs_)) + Le32(static_cast<std::uint32_t>(ms_)));
  return CommitFile(*file_, path_);
}

}  // namespace host
