// The 8x16 VGA-style font for the text modes' pictures, built into the binary from the console
// font that Debian's console-setup-linux ships (Uni2-VGA16, public domain). It covers 0x20..0x7E,
// all that the program prints; every other character code shows as a blank cell.
#pragma once

#include <array>
#include <cstdint>

namespace host {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;
using Glyph = std::array<std::uint8_t, kGlyphHeight>;  // a row a byte, bit 7 leftmost

const Glyph& GlyphFor(std::uint8_t character);

}  // namespace host
