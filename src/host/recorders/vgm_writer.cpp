#include "host/recorders/vgm_writer.h"

#include <algorithm>

#include "host/recorders/little_endian.h"

namespace host {
namespace {

constexpr std::uint32_t kVersion151 = 0x151;
constexpr std::size_t kHeaderSize = 0x80;
constexpr std::size_t kEofOffsetField = 0x04;
constexpr std::size_t kGd3OffsetField = 0x14;
constexpr std::size_t kTotalSamplesField = 0x18;
constexpr std::size_t kDataOffsetField = 0x34;
constexpr std::size_t kYm3812ClockField = 0x50;

constexpr char kYm3812Write = 0x5A;
constexpr char kWaitSamples = 0x61;        // 16-bit count follows
constexpr char kWaitNtscFrame = 0x62;      // 735 samples
constexpr char kWaitPalFrame = 0x63;       // 882 samples
constexpr std::uint8_t kWaitShort = 0x70;  // 0x7n: n + 1 samples
constexpr char kEndOfData = 0x66;
constexpr std::uint64_t kLongestWait = 65'535;
constexpr std::size_t kFlushBytes = 1 << 16;

// A GD3 text: UTF-16LE, ended by a zero character. Ours are ASCII.
void AppendGd3Text(std::string& out, std::string_view text) {
  for (const char c : text) {
    AppendLe(out, static_cast<unsigned char>(c), 2);
  }
  AppendLe(out, 0, 2);
}

}  // namespace

VgmWriter::VgmWriter(const std::filesystem::path& path, std::unique_ptr<ByteSink> sink, Tags tags,
                     std::uint64_t start_ns, std::span<const std::uint8_t> registers)
    : path_(path), file_(std::move(sink)), tags_(std::move(tags)), start_ns_(start_ns) {
  buffer_.assign(kHeaderSize, '\0');  // filled in by Finish
  for (std::size_t reg = 0; reg < registers.size(); ++reg) {
    RegisterWritten(start_ns, static_cast<std::uint8_t>(reg), registers[reg]);
  }
}

void VgmWriter::WaitUntil(std::uint64_t sample) {
  std::uint64_t wait = sample - samples_;
  samples_ = sample;
  while (wait > kLongestWait) {
    buffer_ += kWaitSamples;
    AppendLe(buffer_, kLongestWait, 2);
    wait -= kLongestWait;
  }
  if (wait == 0) {
    return;
  }
  if (wait <= 16) {
    buffer_ += static_cast<char>(kWaitShort + wait - 1);
  } else if (wait == 735) {
    buffer_ += kWaitNtscFrame;
  } else if (wait == 882) {
    buffer_ += kWaitPalFrame;
  } else {
    buffer_ += kWaitSamples;
    AppendLe(buffer_, wait, 2);
  }
}

void VgmWriter::FlushWhenFull() {
  if (buffer_.size() >= kFlushBytes) {
    file_->Write(buffer_);
    buffer_.clear();
  }
}

void VgmWriter::RegisterWritten(std::uint64_t time_ns, std::uint8_t reg, std::uint8_t value) {
  WaitUntil(machine::SampleAt(time_ns - start_ns_, kVgmSampleRate));
  buffer_ += kYm3812Write;
  buffer_ += static_cast<char>(reg);
  buffer_ += static_cast<char>(value);
  FlushWhenFull();
}

std::optional<std::string> VgmWriter::Finish(std::uint64_t end_ns) {
  WaitUntil(std::max(samples_, machine::SampleAt(end_ns - start_ns_, kVgmSampleRate)));
  buffer_ += kEndOfData;
  const std::uint64_t gd3_at = file_->size() + buffer_.size();

  // Track, game, system and author, each in English then Japanese; the game's date, who made
  // the VGM, notes.
  const std::string notes = "Recorded " + tags_.date + " from the emulated PC.";
  const std::string_view fields[] = {
      tags_.title, "",         tags_.game,     "",   tags_.system, "", tags_.author,
      "",          tags_.year, tags_.software, notes};
  std::string texts;
  for (const std::string_view text : fields) {
    AppendGd3Text(texts, text);
  }
  buffer_ += "Gd3 ";
  AppendLe(buffer_, 0x100, 4);
  AppendLe(buffer_, texts.size(), 4);
  buffer_ += texts;
  file_->Write(buffer_);
  buffer_.clear();

  std::string header = "Vgm ";
  AppendLe(header, file_->size() - kEofOffsetField, 4);
  AppendLe(header, kVersion151, 4);
  header.resize(kGd3OffsetField, '\0');
  AppendLe(header, gd3_at - kGd3OffsetField, 4);
  header.resize(kTotalSamplesField, '\0');
  AppendLe(header, samples_, 4);
  header.resize(kDataOffsetField, '\0');
  AppendLe(header, kHeaderSize - kDataOffsetField, 4);
  header.resize(kYm3812ClockField, '\0');
  AppendLe(header, machine::kOplClockHz, 4);
  header.resize(kHeaderSize, '\0');
  file_->WriteAt(0, header);
  return CommitFile(*file_, path_);
}

}  // namespace host
