#include "host/inspector/drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/picture/text_font.h"

namespace host::inspector {

Picture BlankPicture(int width, int height, Rgb colour) {
  Picture picture{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
  FillBox(picture, {0, 0, width, height}, colour);
  return picture;
}

Rgb Mix(Rgb a, Rgb b, double t) {
  const auto level = [t](std::uint8_t from, std::uint8_t to) {
    return static_cast<std::uint8_t>(std::lround(from + (to - from) * std::clamp(t, 0.0, 1.0)));
  };
  return {level(a.red, b.red), level(a.green, b.green), level(a.blue, b.blue)};
}

void FillBox(Picture& picture, const PixelBox& box, Rgb colour) {
  const int left = std::max(box.x, 0);
  const int right = std::min(box.x + box.width, picture.width);
  const int top = std::max(box.y, 0);
  const int bottom = std::min(box.y + box.height, picture.height);
  if (left >= right) {
    return;
  }
  if (top >= bottom) {
    return;
  }
  // The first row pixel by pixel, the others copied from it.
  const std::size_t row_bytes = std::size_t(right - left) * 3;
  std::uint8_t* first = &picture.rgb[(std::size_t(top) * picture.width + left) * 3];
  for (std::uint8_t* pixel = first; pixel < first + row_bytes; pixel += 3) {
    pixel[0] = colour.red;
    pixel[1] = colour.green;
    pixel[2] = colour.blue;
  }
  for (int y = top + 1; y < bottom; ++y) {
    std::memcpy(&picture.rgb[(std::size_t(y) * picture.width + left) * 3], first, row_bytes);
  }
}

void PutPixel(Picture& picture, int x, int y, Rgb colour) {
  if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) {
    return;
  }
  std::uint8_t* pixel = &picture.rgb[(std::size_t(y) * picture.width + x) * 3];
  pixel[0] = colour.red;
  pixel[1] = colour.green;
  pixel[2] = colour.blue;
}

void DrawText(Picture& picture, int x, int y, std::string_view text, Rgb ink) {
  for (const char c : text) {
    const Glyph& glyph = GlyphFor(static_cast<std::uint8_t>(c));
    for (int line = 0; line < kGlyphHeight; ++line) {
      for (int column = 0; column < kGlyphWidth; ++column) {
        if (glyph[line] & (0x80 >> column)) {
          PutPixel(picture, x + column, y + line, ink);
        }
      }
    }
    x += kGlyphWidth;
  }
}

}  // namespace host::inspector
