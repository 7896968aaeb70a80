// What a monitor shows of a frame, as an RGB picture.
//
// Mode 13h is 320x200 palette indices through the DAC's 256 entries; the 80x25 text modes are
// 720x400, cells of 9x16 (an 8x16 glyph and a blank ninth column) in the 16 text colours, with
// the hardware cursor as an underline in the cell's two bottom rows, blinking as a VGA blinks
// it (16 frames on, 16 off); mode 10h is shown as a blank 640x350 picture. On a 4:3 monitor
// every one of them fills the screen, so the canvas is N x 320x240, and the picture is scaled
// so that every source row and column keeps an even weight: an integer prescale, then an area
// filter to the exact size.
#pragma once

#include <cstdint>
#include <vector>

#include "host/picture/area_scaler.h"
#include "machine/frame.h"

namespace host {

inline constexpr int kCanvasUnitWidth = 320;  // the canvas is scale times 320x240
inline constexpr int kCanvasUnitHeight = 240;
inline constexpr int kDefaultFileScale = 4;  // 1280x960

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // rows top to bottom, three bytes a pixel
  bool operator==(const Picture&) const = default;
};

inline PixelRows RowsOf(Picture& picture) {
  return {picture.rgb.data(), picture.width, picture.height, 3, std::size_t(picture.width) * 3};
}
inline ConstPixelRows RowsOf(const Picture& picture) {
  return {picture.rgb.data(), picture.width, picture.height, 3, std::size_t(picture.width) * 3};
}

// A 6-bit DAC level as an 8-bit one: level * 255 / 63, rounded.
std::uint8_t EightBitLevel(std::uint8_t dac_level);

// Whether the text modes' hardware cursor is drawn in this frame: it blinks, 16 frames on, 16 off.
bool CursorLit(const machine::Frame& frame);
// Whether two frames show the same picture (the graphics memory counts in mode 13h only, the
// text and the cursor in the text modes).
bool SamePicture(const machine::Frame& a, const machine::Frame& b);
// The frame at the video mode's own resolution.
Picture ComposePicture(const machine::Frame& frame);
// The picture on the 4:3 canvas of scale x 320x240.
Picture ScaleToCanvas(const Picture& picture, int scale);

}  // namespace host
