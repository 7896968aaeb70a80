// Build tool: reads a gzip-compressed PSF1 console font with a Unicode table and writes the
// 8x16 glyphs of the printable ASCII characters 0x20..0x7E as a C++ initializer list, one row
// of 16 bytes (top line first, bit 7 the leftmost pixel) per character.
//
//   psf_to_glyphs FONT.psf.gz OUTPUT.inc
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr unsigned char kPsf1Magic0 = 0x36;
constexpr unsigned char kPsf1Magic1 = 0x04;
constexpr unsigned char kMode512 = 0x01;     // 512 glyphs instead of 256
constexpr unsigned char kModeHasTab = 0x02;  // a Unicode table follows the glyphs
constexpr unsigned kSeparator = 0xFFFE;      // starts a sequence of code points
constexpr unsigned kEndOfGlyph = 0xFFFF;
constexpr int kFirst = 0x20;
constexpr int kLast = 0x7E;

int Fail(const char* what) {
  std::fprintf(stderr, "psf_to_glyphs: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    return Fail("usage: psf_to_glyphs FONT.psf.gz OUTPUT.inc");
  }
  gzFile in = gzopen(argv[1], "rb");
  if (in == nullptr) {
    return Fail("cannot open the font");
  }
  std::vector<unsigned char> font;
  unsigned char chunk[4096];
  int got = 0;
  while ((got = gzread(in, chunk, sizeof chunk)) > 0) {
    font.insert(font.end(), chunk, chunk + got);
  }
  gzclose(in);
  if (font.size() < 4 || font[0] != kPsf1Magic0 || font[1] != kPsf1Magic1) {
    return Fail("not a PSF1 font");
  }
  const unsigned mode = font[2];
  const unsigned height = font[3];
  const unsigned glyphs = (mode & kMode512) ? 512 : 256;
  if (height != 16 || !(mode & kModeHasTab) || font.size() < 4 + glyphs * height) {
    return Fail("not an 8x16 font with a Unicode table");
  }
  std::vector<int> glyph_of(kLast + 1, -1);
  std::size_t at = 4 + glyphs * height;
  for (unsigned glyph = 0; glyph < glyphs && at + 1 < font.size(); ++glyph) {
    bool in_sequence = false;
    for (; at + 1 < font.size(); at += 2) {
      const unsigned code = font[at] | font[at + 1] << 8;
      if (code == kEndOfGlyph) {
        at += 2;
        break;
      }
      if (code == kSeparator) {
        in_sequence = true;
      } else if (!in_sequence && code <= static_cast<unsigned>(kLast) && glyph_of[code] < 0) {
        glyph_of[code] = static_cast<int>(glyph);
      }
    }
  }
  std::FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) {
    return Fail("cannot write the output");
  }
  for (int c = kFirst; c <= kLast; ++c) {
    if (glyph_of[c] < 0) {
      std::fclose(out);
      return Fail("the font lacks a printable ASCII character");
    }
    std::fprintf(out, "{{");
    for (unsigned row = 0; row < height; ++row) {
      std::fprintf(out, "0x%02X%s", font[4 + glyph_of[c] * height + row],
                   row + 1 < height ? ", " : "");
    }
    std::fprintf(out, "}},  // 0x%02X\n", c);
  }
  return std::fclose(out) == 0 ? 0 : Fail("cannot write the output");
}
