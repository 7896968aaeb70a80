// Drawing on a picture, as the inspector's panel and spectrogram draw: filled boxes, lines and
// text in the VGA font (host/picture/text_font.h), 8x16 pixels a character.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/picture/area_scaler.h"
#include "host/picture/picture.h"
#include "host/picture/text_font.h"

namespace host::inspector {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

// A blank picture of that size in one colour.
Picture BlankPicture(int width, int height, Rgb colour);
// The colour a to b, t of the way (0..1).
Rgb Mix(Rgb a, Rgb b, double t);

// Everything outside the picture is left alone.
void FillBox(Picture& picture, const PixelBox& box, Rgb colour);
void PutPixel(Picture& picture, int x, int y, Rgb colour);
// Text with its top left corner at (x, y), the ink's pixels only: what is behind the glyphs'
// blank pixels stays.
void DrawText(Picture& picture, int x, int y, std::string_view text, Rgb ink);
// The width in pixels of a text, and the height of a line.
inline int TextWidth(std::string_view text) {
  return static_cast<int>(text.size()) * kGlyphWidth;
}
inline constexpr int kTextHeight = kGlyphHeight;

}  // namespace host::inspector
