#include "host/picture.h"

#include "host/text_font.h"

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

void Put(Picture& picture, int x, int y, const machine::Rgb& colour) {
  std::uint8_t* pixel = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
  pixel[0] = EightBitLevel(colour.red);
  pixel[1] = EightBitLevel(colour.green);
  pixel[2] = EightBitLevel(colour.blue);
}

Picture Blank(int width, int height) {
  return Picture{width, height,
                 std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
}

Picture ComposeMode13(const machine::Frame& frame) {
  Picture picture = Blank(kMode13Width, kMode13Height);
  for (int y = 0; y < kMode13Height; ++y) {
    for (int x = 0; x < kMode13Width; ++x) {
      Put(picture, x, y, frame.palette[frame.graphics[y * kMode13Width + x]]);
    }
  }
  return picture;
}

Picture ComposeText(const machine::Frame& frame) {
  Picture picture = Blank(kTextWidth, kTextHeight);
  const auto colour = [&frame](int text_colour) {
    return frame.palette[machine::kTextColourEntry[text_colour]];
  };
  const bool cursor_on = frame.cursor.visible && (frame.number / kCursorBlinkFrames) % 2 == 0;
  for (int row = 0; row < machine::kTextRows; ++row) {
    for (int column = 0; column < machine::kTextColumns; ++column) {
      const machine::TextCell& cell = frame.text[row * machine::kTextColumns + column];
      // Attribute: foreground in bits 0-3, background in bits 4-6 (bit 7 blinks, unused here).
      const machine::Rgb foreground = colour(cell.attribute & 0x0F);
      const machine::Rgb background = colour((cell.attribute >> 4) & 0x07);
      const Glyph& glyph = GlyphFor(cell.character);
      const bool cursor_here =
          cursor_on && frame.cursor.row == row && frame.cursor.column == column;
      for (int line = 0; line < kGlyphHeight; ++line) {
        const bool underline = cursor_here && line >= kCursorFirstLine;
        for (int x = 0; x < kCellWidth; ++x) {
          const bool lit = underline || (x < kGlyphWidth && (glyph[line] & (0x80 >> x)));
          Put(picture, column * kCellWidth + x, row * kGlyphHeight + line,
              lit ? foreground : background);
        }
      }
    }
  }
  return picture;
}

}  // namespace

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
