#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/recorders/wav_writer.h"

namespace {

// A sink that keeps a file's header and only counts the rest.
class HeaderSink final : public host::ByteSink {
 public:
  explicit HeaderSink(std::string& header) : header_(header) {}
  void WriteAt(std::uint64_t offset, std::string_view bytes) override {
    for (std::size_t i = 0; i < bytes.size() && offset + i < kKept; ++i) {
      header_.resize(std::max<std::size_t>(header_.size(), offset + i + 1));
      header_[offset + i] = bytes[i];
    }
    size_ = std::max(size_, offset + bytes.size());
  }
  std::uint64_t size() const override { return size_; }
  std::optional<std::string> Commit() override { return std::nullopt; }

  static constexpr std::uint64_t kKept = 256;

 private:
  std::string& header_;
  std::uint64_t size_ = 0;
};

std::uint64_t Le(const std::string& bytes, std::size_t at, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

std::string WriteSamples(std::uint64_t count) {
  std::string header;
  host::WavWriter wav("x.wav", std::make_unique<HeaderSink>(header), 48'000,
                      {.title = "a title",
                       .game = "",
                       .author = "",
                       .year = "",
                       .system = "",
                       .software = "fmnoise",
                       .date = "1970-01-01"});
  const std::vector<std::int16_t> block(1 << 20, 0x1234);
  for (std::uint64_t left = count; left > 0;) {
    const std::size_t now = std::min<std::uint64_t>(left, block.size());
    wav.HostAudio({block.data(), now});
    left -= now;
  }
  EXPECT_FALSE(wav.Finish(0));
  return header;
}

TEST(WavWriter, APlainWaveWhileItFitsRf64OnceTheDataOutgrowsRiff) {
  const std::string plain = WriteSamples(1000);
  EXPECT_EQ(plain.substr(0, 4), "RIFF");
  EXPECT_EQ(plain.substr(8, 8), "WAVEJUNK");
  EXPECT_EQ(plain.substr(48, 4), "fmt ");
  EXPECT_EQ(Le(plain, 56, 2), 1u);  // PCM
  EXPECT_EQ(Le(plain, 60, 4), 48'000u);
  EXPECT_EQ(plain.substr(72, 4), "LIST");
  EXPECT_EQ(plain.substr(80, 4), "INFO");
  EXPECT_NE(plain.find("INAM\x08\0\0\0a title\0"), std::string::npos);
  EXPECT_NE(plain.find("ICRD\x0B\0\0\01970-01-01\0\0"), std::string::npos);
  const std::size_t data = plain.find("data");
  ASSERT_NE(data, std::string::npos);
  EXPECT_EQ(Le(plain, 4, 4), data + 2000u);  // what follows "RIFF" and its size
  EXPECT_EQ(Le(plain, data + 4, 4), 2000u);

  // Past 4 GiB of data a RIFF size would wrap: the file becomes RF64.
  const std::uint64_t samples = (std::uint64_t{1} << 31) + 1000;
  const std::string big = WriteSamples(samples);
  EXPECT_EQ(big.substr(0, 4), "RF64");
  EXPECT_EQ(Le(big, 4, 4), 0xFFFFFFFFu);
  EXPECT_EQ(big.substr(12, 4), "ds64");
  EXPECT_EQ(Le(big, 16, 4), 28u);
  const std::size_t big_data = big.find("data");
  EXPECT_EQ(Le(big, 20, 8), big_data + 2 * samples);
  EXPECT_EQ(Le(big, 28, 8), 2 * samples);
  EXPECT_EQ(Le(big, 36, 8), samples);
  EXPECT_EQ(Le(big, big_data + 4, 4), 0xFFFFFFFFu);
}

}  // namespace
