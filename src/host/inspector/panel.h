// The inspector's panel: the chip's model drawn beside the picture in the VGA font. On the left
// the global registers, the register grid (16 x 16, each write lighting its cell, the light
// fading over half a second of virtual time), an oscilloscope of the last 20 ms of the output
// with a level meter, and a scrolling spectrogram of the last seconds; on the right the nine
// voices and the eighteen operators decoded.
//
// The painter keeps its picture and redraws only what changed since it last painted, and says
// which boxes those were, so a window rescales and sends only them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/inspector/chip_model.h"
#include "host/inspector/drawing.h"
#include "host/picture/picture.h"

namespace host::inspector {

inline constexpr int kPanelWidth = 880;
inline constexpr int kPanelHeight = 480;  // two canvas units of 240: crisp at even scales
// How long a write lights its register's cell.
inline constexpr std::uint64_t kWriteGlowNs = 500'000'000;

class PanelPainter {
 public:
  PanelPainter();

  // Brings the panel up to the model at now_ns (no earlier than its last write); gives the
  // boxes that changed.
  std::vector<PixelBox> Paint(ChipModel& model, std::uint64_t now_ns);
  const Picture& picture() const { return picture_; }

 private:
  struct CellLook {
    std::uint8_t value = 0;
    int glow = -1;  // in steps of the fade; -1: never drawn
  };

  void PaintLine(int x, int y, int columns, const std::string& text, std::string& shown,
                 std::vector<PixelBox>& changed);
  void PaintGrid(const RegisterActivity& activity, std::uint64_t now_ns,
                 std::vector<PixelBox>& changed);
  PixelBox PaintScope(const SoundWindow& sound);
  PixelBox PaintSpectrum(const SpectrumHistory& spectra);

  Picture picture_;
  std::array<CellLook, 256> cells_{};
  std::vector<std::string> lines_;                  // the text lines as last drawn, by place
  std::vector<std::pair<int, int>> scope_columns_;  // each column's trace, top to bottom
  int meter_shown_ = -1;
  std::uint64_t spectra_shown_ = 0;  // the spectra drawn so far
  std::array<Rgb, 256> level_colours_;
};

// A picture file's canvas with the panel beside it, the panel scaled to the canvas's height.
Picture BesidePanel(const Picture& canvas, const Picture& panel);
// The width the panel takes beside a canvas of that height.
int PanelWidthAt(int height);

}  // namespace host::inspector
