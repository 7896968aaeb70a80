#include "machine/dac.h"

namespace machine {

const Palette& DefaultMode13Palette() {
  static const Palette palette = {{
#include "vga_default_palette.inc"
  }};
  return palette;
}

const Palette& DefaultEgaPalette() {
  static const Palette palette = [] {
    // EGA colour bits: 0 blue, 1 green, 2 red at two thirds; 3, 4, 5 the same at one third.
    Palette p{};
    for (int i = 0; i < 64; ++i) {
      const auto level = [i](int bright_bit, int dim_bit) {
        return static_cast<std::uint8_t>(42 * ((i >> bright_bit) & 1) + 21 * ((i >> dim_bit) & 1));
      };
      p[i] = {level(2, 5), level(1, 4), level(0, 3)};
    }
    return p;
  }();
  return palette;
}

void Dac::WriteIndex(std::uint8_t index) {
  index_ = index;
  component_ = 0;
}

void Dac::WriteLevel(std::uint8_t level) {
  Rgb& entry = palette_[index_];
  const auto six_bits = static_cast<std::uint8_t>(level & kDacLevelMask);
  switch (component_) {
    case 0:
      entry.red = six_bits;
      break;
    case 1:
      entry.green = six_bits;
      break;
    default:
      entry.blue = six_bits;
      break;
  }
  if (++component_ == 3) {
    component_ = 0;
    ++index_;  // wraps from 255 to 0
  }
}

}  // namespace machine
