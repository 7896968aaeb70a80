#include "host/picture/picture.h"

#include <array>
#include <cstring>

#include "host/picture/text_font.h"

namespace host {
namespace {

constexpr int kMode13Width = 320;
constexpr int kMode13Height = 200;
constexpr int kCellWidth = 9;  // eight glyph columns and a blank ninth
constexpr int kTextWidth = machine::kTextColumns * kCellWidth;  // 720
constexpr int kTextHeight = machine::kTextRows * kGlyphHeight;  // 400
constexpr int kEgaWidth = 640;
constexpr int kEgaHeight = 350;
constexpr int kCursorFirstLine = 14;              // the underline: the cell's two bottom lines
constexpr std::uint64_t kCursorBlinkFrames = 16;  // on for 16 frames, off for 16

// A colour as three 8-bit levels, red first, as a picture stores it.
using Colour8 = std::array<std::uint8_t, 3>;

Colour8 EightBitColour(const machine::Rgb& colour) {
  return {EightBitLevel(colour.red), EightBitLevel(colour.green), EightBitLevel(colour.blue)};
}

Picture Blank(int width, int height) {
  return Picture{width, height,
                 std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
}

Picture ComposeMode13(const machine::Frame& frame) {
  // The DAC's 256 colours as 8-bit levels, once per frame rather than once per pixel.
  std::array<Colour8, std::tuple_size_v<machine::Palette>> colours;
  for (std::size_t entry = 0; entry < colours.size(); ++entry) {
    colours[entry] = EightBitColour(frame.palette[entry]);
  }
  Picture picture = Blank(kMode13Width, kMode13Height);
  std::uint8_t* pixel = picture.rgb.data();
  for (int i = 0; i < kMode13Width * kMode13Height; ++i, pixel += 3) {
    std::memcpy(pixel, colours[frame.graphics[i]].data(), 3);
  }
  return picture;
}

Picture ComposeText(const machine::Frame& frame) {
  Picture picture = Blank(kTextWidth, kTextHeight);
  const auto colour = [&frame](int text_colour) {
    return EightBitColour(frame.palette[machine::kTextColourEntry[text_colour]]);
  };
  const bool cursor_on = CursorLit(frame);
  for (int row = 0; row < machine::kTextRows; ++row) {
    for (int column = 0; column < machine::kTextColumns; ++column) {
      const machine::TextCell& cell = frame.text[row * machine::kTextColumns + column];
      // Attribute: foreground in bits 0-3, background in bits 4-6 (bit 7 blinks, unused here).
      const Colour8 foreground = colour(cell.attribute & 0x0F);
      const Colour8 background = colour((cell.attribute >> 4) & 0x07);
      const Glyph& glyph = GlyphFor(cell.character);
      const bool cursor_here =
          cursor_on && frame.cursor.row == row && frame.cursor.column == column;
      for (int line = 0; line < kGlyphHeight; ++line) {
        const bool underline = cursor_here && line >= kCursorFirstLine;
        const std::size_t first =
            std::size_t(row * kGlyphHeight + line) * kTextWidth + column * kCellWidth;
        std::uint8_t* pixel = &picture.rgb[first * 3];
        for (int x = 0; x < kCellWidth; ++x, pixel += 3) {
          const bool lit = underline || (x < kGlyphWidth && (glyph[line] & (0x80 >> x)));
          std::memcpy(pixel, lit ? foreground.data() : background.data(), 3);
        }
      }
    }
  }
  return picture;
}

}  // namespace

bool CursorLit(const machine::Frame& frame) {
  return frame.cursor.visible && (frame.number / kCursorBlinkFrames) % 2 == 0;
}

bool SamePicture(const machine::Frame& a, const machine::Frame& b) {
  if (a.mode != b.mode || a.palette != b.palette) {
    return false;
  }
  if (a.mode == machine::kModeVga320x200) {
    return a.graphics == b.graphics;
  }
  return !machine::IsTextMode(a.mode) ||
         (a.text == b.text && CursorLit(a) == CursorLit(b) && a.cursor.row == b.cursor.row &&
          a.cursor.column == b.cursor.column);
}

std::uint8_t EightBitLevel(std::uint8_t dac_level) {
  return static_cast<std::uint8_t>((dac_level * 255 + 31) / 63);
}

Picture ComposePicture(const machine::Frame& frame) {
  if (frame.mode == machine::kModeVga320x200) {
    return ComposeMode13(frame);
  }
  if (machine::IsTextMode(frame.mode)) {
    return ComposeText(frame);
  }
  return Blank(kEgaWidth, kEgaHeight);
}

Picture ScaleToCanvas(const Picture& picture, int scale) {
  Picture canvas = Blank(scale * kCanvasUnitWidth, scale * kCanvasUnitHeight);
  AreaScaler scaler(picture.width, picture.height, canvas.width, canvas.height);
  scaler.Scale(RowsOf(picture), RowsOf(canvas), {0, 0, canvas.width, canvas.height});
  return canvas;
}

}  // namespace host
