// The inspector's panel: the chip's model drawn beside the picture in the VGA font, for a
// learner. On the left the global registers, the register grid (16 x 16, each write lighting its
// cell, the light fading over half a second of virtual time), an oscilloscope of the last 20 ms
// of the output with a level meter, a sweeping spectrogram of the last seconds and a strip chart
// of voice 0's frequency write by write with the impacts marked, each with its scale; on the
// right the nine voices and the eighteen operators decoded, each operator's envelope drawn; at
// the bottom the legend of every name the panel shows (host/inspector/field_legend.h).
//
// The painter keeps its picture and redraws only what changed since it last painted, and says
// which boxes those were, so a window rescales and sends only them. The spectrogram and the
// strip sweep: a cursor moves over a still picture, each new column drawn once in its place.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/inspector/chip_model.h"
#include "host/inspector/drawing.h"
#include "host/inspector/envelope.h"
#include "host/inspector/spectrum.h"
#include "host/picture/picture.h"

namespace host::inspector {

inline constexpr int kPanelWidth = 920;
inline constexpr int kPanelHeight = 720;  // three canvas units of 240: crisp at scales of 3
// How long a write lights its register's cell.
inline constexpr std::uint64_t kWriteGlowNs = 500'000'000;

// Where the panel draws what a test reads back.
namespace panel_layout {
// Voice 0's frequency: time across (a column every kStripColumnNs, sweeping), frequency up on
// a log scale.
inline constexpr PixelBox kStrip{40, 512, 320, 76};
inline constexpr std::uint64_t kStripColumnNs = kStripSpanNs / kStrip.width;
inline constexpr LogFrequencyAxis kStripAxis{10.0, 10'000.0, kStrip.height};
inline constexpr Rgb kStripPoint{0x50, 0xFF, 0x78};
inline constexpr Rgb kStripImpact{0xB0, 0xB0, 0xB0};
// The panel's column and row of a write to voice 0 at that time and frequency.
int StripX(std::uint64_t time_ns);
int StripY(double frequency_hz);
// Each operator's envelope, at the end of its row: the time since its key went on across
// (kEnvelopeSpanMs), the level down to kEnvelopeFloorDb below the peak.
inline constexpr int kEnvelopeWidth = 32;
inline constexpr int kEnvelopeHeight = 14;
inline constexpr double kEnvelopeSpanMs = 2000.0;
inline constexpr double kEnvelopeFloorDb = 48.0;
inline constexpr Rgb kEnvelopeCurve{0x78, 0xC8, 0xFF};
PixelBox EnvelopeBox(int op);
}  // namespace panel_layout

class PanelPainter {
 public:
  PanelPainter();

  // Brings the panel up to the model at now_ns (no earlier than its last write); gives the
  // boxes that changed.
  std::vector<PixelBox> Paint(ChipModel& model, std::uint64_t now_ns);
  const Picture& picture() const { return picture_; }
  // The text lines the panel draws anew as the chip changes (the legend aside), as last drawn.
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  template <std::size_t N>
  static constexpr std::array<std::uint64_t, N> Unshown() {
    std::array<std::uint64_t, N> none{};
    none.fill(~std::uint64_t{0});
    return none;
  }
  struct CellLook {
    std::uint8_t value = 0;
    int glow = -1;  // in steps of the fade; -1: never drawn
  };
  struct EnvelopeLook {
    // What the curve is drawn from; the curve is worked out again only when that changes.
    std::optional<Envelope> envelope;
    std::optional<double> released_ms;
    std::array<int, panel_layout::kEnvelopeWidth> rows{};
    int now_column = -1;  // the dot; -1: none
  };

  void PaintLine(int x, int y, int columns, const std::string& text, std::string& shown,
                 std::vector<PixelBox>& changed);
  void PaintGlobals(const RegisterFile& registers, std::vector<PixelBox>& changed);
  void PaintGrid(const RegisterActivity& activity, std::uint64_t now_ns,
                 std::vector<PixelBox>& changed);
  PixelBox PaintScope(const SoundWindow& sound);
  // The oscilloscope without its trace, within `rows` of it.
  void DrawScopeGround(const PixelBox& rows);
  void PaintSpectrum(const SpectrumHistory& spectra, std::vector<PixelBox>& changed);
  void PaintStrip(const FrequencyStrip& strip, std::uint64_t now_ns,
                  std::vector<PixelBox>& changed);
  void PaintEnvelopes(const ChipModel& model, std::uint64_t now_ns, std::vector<PixelBox>& changed);

  Picture picture_;
  std::array<CellLook, 256> cells_{};
  std::uint32_t globals_shown_ = ~std::uint32_t{0};  // the registers 01, 08, BD last drawn
  std::vector<std::string> lines_;                   // the text lines as last drawn, by place
  // What the voices' and the operators' rows were last written from (their registers, the
  // voices' writes a second); none at first.
  std::array<std::uint64_t, machine::opl2::kVoices> voice_shows_ =
      Unshown<machine::opl2::kVoices>();
  std::array<std::uint64_t, machine::opl2::kOperators> operator_shows_ =
      Unshown<machine::opl2::kOperators>();
  std::vector<float> scope_samples_;                // kept from paint to paint
  std::vector<std::pair<int, int>> scope_columns_;  // each column's trace, top to bottom
  int meter_shown_ = -1;
  std::uint64_t spectra_shown_ = 0;  // the spectra drawn so far
  bool spectrum_scale_drawn_ = false;
  std::uint64_t strip_columns_shown_ = 0;  // the strip's columns since power-on drawn so far
  std::array<EnvelopeLook, machine::opl2::kOperators> envelopes_{};
  std::array<Rgb, 256> level_colours_;
};

// A picture file's canvas with the panel beside it, the panel scaled to the canvas's height.
Picture BesidePanel(const Picture& canvas, const Picture& panel);
// The width the panel takes beside a canvas of that height.
int PanelWidthAt(int height);

}  // namespace host::inspector
