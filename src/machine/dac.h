// The VGA's DAC: 256 palette entries of three 6-bit levels, red, green and blue.
//
// Port 0x3C8 takes the entry index for writing; port 0x3C9 then takes red, green and blue in
// turn, and after blue moves on to the next entry. Only the low 6 bits of a level count.
//
// Sources: IBM, "Personal System/2 Hardware Interface Technical Reference", its VGA chapters (the
// DAC, its ports and 6-bit levels, the attribute controller's mapping of the 16 text colours:
// documented); the mode 13h table is the video BIOS's as published (data/vga-default-palette.csv:
// documented). Reads of the DAC are not modelled.
#pragma once

#include <array>
#include <cstdint>

namespace machine {

inline constexpr std::uint8_t kDacLevelMask = 0x3F;

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};
using Palette = std::array<Rgb, 256>;

// What the video BIOS loads for mode 13h.
const Palette& DefaultMode13Palette();
// What it loads for the 16-colour modes: the 64 colours of an EGA (2 bits a primary), the
// rest black.
const Palette& DefaultEgaPalette();
// In the 16-colour modes the attribute controller maps colour c to DAC entry kTextColourEntry[c].
inline constexpr std::array<std::uint8_t, 16> kTextColourEntry = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

class Dac {
 public:
  void Load(const Palette& palette) { palette_ = palette; }
  void WriteIndex(std::uint8_t index);
  void WriteLevel(std::uint8_t level);
  const Palette& palette() const { return palette_; }

 private:
  Palette palette_{};
  std::uint8_t index_ = 0;
  int component_ = 0;  // 0 red, 1 green, 2 blue
};

}  // namespace machine
