// Small readers of the VGM and DRO files the recorders write, for checking them in tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct TimedWrite {
  std::uint64_t at;  // VGM: samples at 44100 Hz; DRO: milliseconds
  std::uint8_t reg;
  std::uint8_t value;
  bool operator==(const TimedWrite&) const = default;
};

inline std::uint32_t Le(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
  }
  return value;
}

struct VgmFile {
  std::uint32_t eof_offset;
  std::uint32_t version;
  std::uint32_t total_samples;
  std::uint32_t ym3812_clock;
  std::vector<TimedWrite> writes;
  std::uint64_t samples_waited;  // the sum of the waits
  std::vector<std::string> gd3;  // the eleven texts, ASCII
  bool ended;                    // an end command before the GD3 tag
};

// Nothing when the file is not a VGM or its commands are not ours.
inline std::optional<VgmFile> ReadVgm(const std::string& bytes) {
  if (bytes.size() < 0x80 || bytes.compare(0, 4, "Vgm ") != 0) {
    return std::nullopt;
  }
  VgmFile vgm{Le(bytes, 0x04, 4),
              Le(bytes, 0x08, 4),
              Le(bytes, 0x18, 4),
              Le(bytes, 0x50, 4),
              {},
              0,
              {},
              false};
  const std::size_t gd3 = 0x14 + Le(bytes, 0x14, 4);
  std::size_t at = 0x34 + Le(bytes, 0x34, 4);
  while (at < gd3 && !vgm.ended) {
    const auto command = static_cast<unsigned char>(bytes.at(at++));
    if (command == 0x5A) {
      vgm.writes.push_back({vgm.samples_waited, static_cast<std::uint8_t>(bytes.at(at)),
                            static_cast<std::uint8_t>(bytes.at(at + 1))});
      at += 2;
    } else if (command == 0x61) {
      vgm.samples_waited += Le(bytes, at, 2);
      at += 2;
    } else if (command == 0x62) {
      vgm.samples_waited += 735;
    } else if (command == 0x63) {
      vgm.samples_waited += 882;
    } else if ((command & 0xF0) == 0x70) {
      vgm.samples_waited += (command & 0x0F) + 1;
    } else if (command == 0x66) {
      vgm.ended = true;
    } else {
      return std::nullopt;
    }
  }
  if (at != gd3 || bytes.compare(gd3, 4, "Gd3 ") != 0) {
    return std::nullopt;
  }
  const std::size_t texts_end = gd3 + 12 + Le(bytes, gd3 + 8, 4);
  std::string text;
  for (std::size_t p = gd3 + 12; p + 1 < texts_end; p += 2) {
    const std::uint32_t c = Le(bytes, p, 2);
    if (c == 0) {
      vgm.gd3.push_back(text);
      text.clear();
    } else {
      text += static_cast<char>(c);
    }
  }
  return vgm;
}

struct DroFile {
  std::uint32_t pairs;
  std::uint32_t length_ms;
  std::uint8_t hardware;
  std::vector<std::uint8_t> codemap;
  std::vector<TimedWrite> writes;
  std::uint64_t ms_waited;
};

inline std::optional<DroFile> ReadDro(const std::string& bytes) {
  if (bytes.size() < 26 || bytes.compare(0, 8, "DBRAWOPL") != 0 || Le(bytes, 8, 2) != 2 ||
      Le(bytes, 10, 2) != 0) {
    return std::nullopt;
  }
  DroFile dro{Le(bytes, 12, 4), Le(bytes, 16, 4), static_cast<std::uint8_t>(bytes[20]), {}, {}, 0};
  const auto short_delay = static_cast<unsigned char>(bytes[23]);
  const auto long_delay = static_cast<unsigned char>(bytes[24]);
  const auto codes = static_cast<unsigned char>(bytes[25]);
  if (bytes.size() < 26u + codes) {
    return std::nullopt;
  }
  dro.codemap.assign(bytes.begin() + 26, bytes.begin() + 26 + codes);
  const std::size_t data = 26u + codes;
  if (bytes.size() != data + 2ull * dro.pairs) {
    return std::nullopt;
  }
  for (std::size_t at = data; at < bytes.size(); at += 2) {
    const auto code = static_cast<unsigned char>(bytes[at]);
    const auto value = static_cast<unsigned char>(bytes[at + 1]);
    if (code == short_delay) {
      dro.ms_waited += value + 1u;
    } else if (code == long_delay) {
      dro.ms_waited += (value + 1u) * 256u;
    } else if (code < codes) {
      dro.writes.push_back({dro.ms_waited, dro.codemap[code], value});
    } else {
      return std::nullopt;
    }
  }
  return dro;
}

}  // namespace testing_support
