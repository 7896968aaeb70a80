// Draws fmnoise's icon at one size: the scene in small, the falling object in its stripes just
// above the ground it is about to hit, filling the square so that it reads at 16 pixels as well
// as at 256. The drawing is 16x16 cells; at a size of N x 16 pixels every cell is an N x N
// square, so each size is as sharp as the scene's own pixels.
//   draw_icon SIZE FILE.png
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "host/picture/picture.h"
#include "host/picture/png_encoder.h"
#include "machine/dac.h"

namespace {

constexpr int kCells = 16;

// '.' the background, '4' and '7' the object's stripes (palette entries 4 and 7 on the scene's
// even and odd rows, its bottom row even), 'g' the ground. The object is drawn four cells wide
// where the scene's is two columns, so that its stripes show at 16 pixels.
constexpr std::string_view kDrawing[kCells] = {
    "................",  //
    "................",  //
    "......7777......",  //
    "......4444......",  //
    "......7777......",  //
    "......4444......",  //
    "......7777......",  //
    "......4444......",  //
    "......7777......",  //
    "......4444......",  //
    "................",  //
    "................",  //
    "gggggggggggggggg",  //
    "gggggggggggggggg",  //
    "gggggggggggggggg",  //
    "gggggggggggggggg",  //
};

// The ground's DAC levels as the program sets palette entry 2 between the flashes.
constexpr machine::Rgb kGroundLevels = {0, 14, 0};

machine::Rgb EightBit(const machine::Rgb& dac) {
  return {host::EightBitLevel(dac.red), host::EightBitLevel(dac.green),
          host::EightBitLevel(dac.blue)};
}

machine::Rgb ColourOf(char cell) {
  const machine::Palette& palette = machine::DefaultMode13Palette();
  switch (cell) {
    case '4':
      return EightBit(palette[4]);
    case '7':
      return EightBit(palette[7]);
    case 'g':
      return EightBit(kGroundLevels);
    default:
      return EightBit(palette[0]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (size <= 0 || size % kCells != 0) {
    std::fprintf(stderr, "usage: draw_icon SIZE FILE.png (SIZE a multiple of %d)\n", kCells);
    return 2;
  }
  const int cell = size / kCells;
  host::Picture icon{size, size, std::vector<std::uint8_t>(std::size_t(size) * size * 3)};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const machine::Rgb colour = ColourOf(kDrawing[y / cell][x / cell]);
      std::uint8_t* pixel = &icon.rgb[(std::size_t(y) * size + x) * 3];
      pixel[0] = colour.red;
      pixel[1] = colour.green;
      pixel[2] = colour.blue;
    }
  }
  const auto png = host::EncodePng(icon);
  std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
  if (!png || !file.write(png->data(), static_cast<std::streamsize>(png->size())) ||
      !file.flush()) {
    std::fprintf(stderr, "draw_icon: %s cannot be written\n", argv[2]);
    return 1;
  }
  return 0;
}
