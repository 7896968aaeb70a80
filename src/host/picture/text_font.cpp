#include "host/picture/text_font.h"

namespace host {
namespace {

constexpr int kFirst = 0x20;
constexpr int kLast = 0x7E;

const std::array<Glyph, kLast - kFirst + 1> kGlyphs = {{
#include "text_font_glyphs.inc"
}};
const Glyph kBlank{};

}  // namespace

const Glyph& GlyphFor(std::uint8_t character) {
  return character >= kFirst && character <= kLast ? kGlyphs[character - kFirst] : kBlank;
}

}  // namespace host
