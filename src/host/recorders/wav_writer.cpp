#include "host/recorders/wav_writer.h"

#include "host/recorders/little_endian.h"

namespace host {
namespace {

constexpr std::uint64_t kRiffSizeField = 4;
constexpr std::uint64_t kReserveChunk = 12;  // the JUNK chunk, or the ds64 chunk of RF64
constexpr std::uint64_t kReserveBytes = 28;
constexpr std::uint64_t kLargestRiffSize = 0xFFFFFFFF;  // a RIFF size counts 32 bits
constexpr std::uint32_t kUnknownSize = 0xFFFFFFFF;      // a stream's sizes
constexpr std::uint32_t kSizeInDs64 = 0xFFFFFFFF;       // RF64: the size is in the ds64 chunk
constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kBytesPerSample = 2;  // 16-bit mono

std::string Le16(std::uint16_t value) {
  std::string out;
  AppendLe(out, value, 2);
  return out;
}

// One text of the INFO list: its id, its size, the text ended by a zero byte and padded to an
// even length.
std::string InfoText(std::string_view id, std::string_view text) {
  std::string chunk = std::string(id) + Le32(static_cast<std::uint32_t>(text.size() + 1));
  chunk += text;
  chunk += '\0';
  if (chunk.size() % 2 != 0) {
    chunk += '\0';
  }
  return chunk;
}

}  // namespace

WavWriter::WavWriter(const std::filesystem::path& path, std::unique_ptr<ByteSink> sink,
                     std::uint32_t rate, const Tags& tags)
    : path_(path), file_(std::move(sink)) {
  std::string header = "RIFF" + Le32(0) + "WAVE";
  header += "JUNK" + Le32(kReserveBytes) + std::string(kReserveBytes, '\0');
  header += "fmt " + Le32(16) + Le16(kPcm) + Le16(1) + Le32(rate) + Le32(rate * kBytesPerSample) +
            Le16(kBytesPerSample) + Le16(16);
  const std::string info = "INFO" + InfoText("INAM", tags.title) + InfoText("IART", tags.author) +
                           InfoText("ISFT", tags.software) + InfoText("ICRD", tags.date);
  header += "LIST" + Le32(static_cast<std::uint32_t>(info.size())) + info;
  header += "data" + Le32(0);
  header_bytes_ = header.size();
  if (!file_->seekable()) {
    header.replace(kRiffSizeField, 4, Le32(kUnknownSize));
    header.replace(header_bytes_ - 4, 4, Le32(kUnknownSize));
  }
  file_->Write(header);
}

void WavWriter::HostAudio(std::span<const std::int16_t> samples) {
  bytes_.resize(samples.size() * kBytesPerSample);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto sample = static_cast<std::uint16_t>(samples[i]);
    bytes_[2 * i] = static_cast<char>(sample & 0xFF);
    bytes_[2 * i + 1] = static_cast<char>(sample >> 8);
  }
  file_->Write(bytes_);
  samples_ += samples.size();
}

std::optional<std::string> WavWriter::Finish(std::uint64_t) {
  if (!file_->seekable()) {
    return CommitFile(*file_, path_);
  }
  const std::uint64_t data_bytes = samples_ * kBytesPerSample;
  const std::uint64_t riff_size = header_bytes_ - 8 + data_bytes;
  const std::uint64_t data_size_field = header_bytes_ - 4;
  if (riff_size <= kLargestRiffSize) {
    file_->WriteAt(kRiffSizeField, Le32(static_cast<std::uint32_t>(riff_size)));
    file_->WriteAt(data_size_field, Le32(static_cast<std::uint32_t>(data_bytes)));
  } else {
    std::string ds64 = "ds64" + Le32(kReserveBytes);
    AppendLe(ds64, riff_size, 8);
    AppendLe(ds64, data_bytes, 8);
    AppendLe(ds64, samples_, 8);
    ds64 += Le32(0);  // no table of other chunks' sizes
    file_->WriteAt(0, "RF64" + Le32(kSizeInDs64));
    file_->WriteAt(kReserveChunk, ds64);
    file_->WriteAt(data_size_field, Le32(kSizeInDs64));
  }
  return CommitFile(*file_, path_);
}

}  // namespace host
