#include "host/picture.h"

#include <algorithm>
#include <array>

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

// An area filter from `source` to `target` samples after an integer prescale to at least the
// target: each output sample averages the prescaled samples it covers, by exact overlap, so
// every source sample weighs the same. An output sample covers at most three source samples.
struct Taps {
  static constexpr int kMost = 3;
  std::vector<int> first;                                // for each output: its first source sample
  std::vector<std::array<std::uint32_t, kMost>> weight;  // ... and the weights from there
  std::uint32_t total;                                   // the weights of one output add up to this
};

Taps AreaTaps(int source, int target) {
  const std::uint64_t factor = (target + source - 1) / source;
  // Units: output sample i spans [i * prescaled, (i + 1) * prescaled) and source sample s spans
  // [s * factor * target, (s + 1) * factor * target).
  const std::uint64_t prescaled = static_cast<std::uint64_t>(source) * factor;
  const std::uint64_t source_span = factor * target;
  Taps taps{std::vector<int>(target), std::vector<std::array<std::uint32_t, Taps::kMost>>(target),
            static_cast<std::uint32_t>(prescaled)};
  for (int i = 0; i < target; ++i) {
    const std::uint64_t low = i * prescaled;
    const std::uint64_t high = low + prescaled;
    taps.first[i] = static_cast<int>(low / source_span);
    taps.weight[i] = {};
    for (std::uint64_t s = low / source_span; s * source_span < high; ++s) {
      const std::uint64_t from = std::max(low, s * source_span);
      const std::uint64_t to = std::min(high, (s + 1) * source_span);
      taps.weight[i][s - taps.first[i]] = static_cast<std::uint32_t>(to - from);
    }
  }
  return taps;
}

// One pass of the filter along x (horizontal) or y.
Picture Resample(const Picture& in, int width, int height, bool horizontal) {
  const Taps taps = horizontal ? AreaTaps(in.width, width) : AreaTaps(in.height, height);
  const int source_length = horizontal ? in.width : in.height;
  // The distance between neighbouring samples along the filtered axis, in bytes.
  const std::size_t stride = horizontal ? 3 : static_cast<std::size_t>(in.width) * 3;
  Picture out = Blank(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int i = horizontal ? x : y;
      const int first = taps.first[i];
      const std::uint8_t* source =
          &in.rgb[(horizontal ? static_cast<std::size_t>(y) * in.width + first
                              : static_cast<std::size_t>(first) * in.width + x) *
                  3];
      std::uint8_t* target = &out.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      for (int channel = 0; channel < 3; ++channel) {
        std::uint32_t sum = taps.total / 2;
        for (int k = 0; k < Taps::kMost && first + k < source_length; ++k) {
          sum += taps.weight[i][k] * source[k * stride + channel];
        }
        target[channel] = static_cast<std::uint8_t>(sum / taps.total);
      }
    }
  }
  return out;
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
  const int width = scale * kCanvasUnitWidth;
  const int height = scale * kCanvasUnitHeight;
  return Resample(Resample(picture, width, picture.height, true), width, height, false);
}

}  // namespace host
