// The inspector's panel: the chip's model drawn in the VGA font, for a learner, in the sections
// and columns of its layout (panel_layout.h): the register grid (each write lighting its cell,
// the light fading over half a second of virtual time), the global registers, the voices and
// the operators decoded (voice 0, the demonstration's, and its operators marked), each shown
// operator's envelope, an oscilloscope of the last 20 ms of the output with its level meter, a
// sweeping spectrogram of the last seconds, a strip chart of voice 0's frequency write by write
// with the impacts marked, each plot with its scales, and the names' meanings.
//
// The painter keeps its picture and redraws only what changed since it last painted, and says
// which boxes those were, so a window rescales and sends only them. The spectrogram and the
// strip sweep: a cursor moves over a still picture, each new column drawn once in its place.
// A panel that follows the voices and operators in use lays itself out again when they change,
// and then is new as a whole.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/inspector/chip_model.h"
#include "host/inspector/drawing.h"
#include "host/inspector/envelope.h"
#include "host/inspector/panel_layout.h"
#include "host/inspector/spectrum.h"
#include "host/picture/picture.h"

namespace host::inspector {

// How long a write lights its register's cell.
inline constexpr std::uint64_t kWriteGlowNs = 500'000'000;

// The colours a test reads back.
inline constexpr Rgb kPanelBackground{0x10, 0x10, 0x18};
inline constexpr Rgb kStripPoint{0x50, 0xFF, 0x78};
inline constexpr Rgb kStripImpact{0xB0, 0xB0, 0xB0};
inline constexpr Rgb kEnvelopeCurve{0x78, 0xC8, 0xFF};
inline constexpr Rgb kEnvelopeNow{0xFF, 0xB0, 0x00};

// The columns of a live panel and how it names; its sections follow what is in use.
struct PanelShape {
  int columns = 1;
  int column_width = 0;
  PanelNames names = PanelNames::Legend;
  bool operator==(const PanelShape&) const = default;
};
PanelShape ShapeOf(const PanelLayout& layout);

class PanelPainter {
 public:
  // The panel of picture files: every voice and operator, in FilePanelLayout().
  PanelPainter();
  // A panel of that shape that shows the voices and operators in use, folding the silent ones.
  explicit PanelPainter(const PanelShape& shape);

  // Lays the panel out again in that shape at the next paint.
  void Reshape(const PanelShape& shape);
  // Where the pointer is over the panel, for the line that says what is there
  // (PanelNames::Pointed); nothing when it is elsewhere.
  void Point(std::optional<std::pair<int, int>> at) { pointed_ = at; }

  // Brings the panel up to the model at now_ns (no earlier than its last write); gives the
  // boxes that changed.
  std::vector<PixelBox> Paint(ChipModel& model, std::uint64_t now_ns);
  const Picture& picture() const { return picture_; }
  const PanelLayout& layout() const { return layout_; }
  // The layouts the panel has taken so far: a new one is a new picture.
  int layouts() const { return layouts_; }
  // The text lines that show names (headings, labels, rows), as last drawn; the legend's and the
  // scales' aside.
  std::vector<std::string> lines() const;
  // What lies at (x, y) of the panel means: "KSL  key scale level, dB/oct" for a name,
  // "A0  voice 0 F-number low" for a register's cell; "" for nothing.
  std::string MeaningAt(int x, int y) const;

 private:
  struct Line {
    // A column of a table's line: its characters and heading.
    struct Cell {
      int start = 0;
      int width = 0;
      std::string_view heading;
      bool register_number = false;  // the globals' registers head their fields
    };
    int x = 0;
    int y = 0;
    int columns = 0;  // the most characters it takes
    Rgb ink;
    std::string shown;
    bool names = true;  // shows names (else a scale's or the legend's)
    std::vector<Cell> cells;
  };
  struct CellLook {
    std::uint8_t value = 0;
    int glow = -1;  // in steps of the fade; -1: never drawn
  };
  struct EnvelopeLook {
    int op = 0;
    // What the curve is drawn from; the curve is worked out again only when that changes.
    std::optional<Envelope> envelope;
    std::optional<double> released_ms;
    std::array<int, kEnvelopeWidth> rows{};
    int now_column = -1;  // the dot; -1: none
  };
  // A table's rows: the line of each band for each shown row, and what the row was drawn from.
  struct TableRows {
    std::vector<int> shown;               // the voices or operators shown, in order
    std::vector<std::vector<int>> lines;  // by shown row, the index among lines_ of each band's
    std::vector<std::uint64_t> looks;     // by shown row
  };

  void Relayout(const PanelContents& contents);
  // A line of text placed now, drawn at once if it stands still; gives its index.
  int AddLine(int x, int y, int columns, Rgb ink, const std::string& text, bool names = true);
  void PaintLine(int line, const std::string& text, std::vector<PixelBox>& changed);
  void DrawStatics();
  void DrawTableHeadings(Section section, std::span<const TableColumn> columns,
                         const TableLines& table, TableRows* rows);
  // A time axis below a plot: ticks and labels from -span to "now".
  void DrawPlotAxis(const PixelBox& plot, double span);
  void PaintGlobals(const RegisterFile& registers, std::vector<PixelBox>& changed);
  void PaintGrid(const RegisterActivity& activity, std::uint64_t now_ns,
                 std::vector<PixelBox>& changed);
  void PaintTables(const RegisterActivity& activity, std::vector<PixelBox>& changed);
  void PaintOutput(const SoundWindow& sound, std::vector<PixelBox>& changed);
  // The oscilloscope without its trace, within `rows` of it.
  void DrawScopeGround(const PixelBox& rows);
  void PaintSpectrum(const SpectrumHistory& spectra, std::vector<PixelBox>& changed);
  void PaintStrip(const FrequencyStrip& strip, std::uint64_t now_ns,
                  std::vector<PixelBox>& changed);
  void PaintEnvelopes(const ChipModel& model, std::uint64_t now_ns, std::vector<PixelBox>& changed);
  void PaintPointed(std::vector<PixelBox>& changed);

  bool follows_use_;
  PanelShape shape_;
  bool reshaped_ = false;
  PanelLayout layout_;
  int layouts_ = 0;
  Picture picture_;
  std::vector<Line> lines_;
  std::array<CellLook, 256> cells_{};
  std::vector<int> global_lines_;                    // a line a band
  std::uint32_t globals_shown_ = ~std::uint32_t{0};  // the registers 01, 08, BD last drawn
  TableRows voices_;
  TableRows operators_;
  int level_line_ = -1;
  int pointed_line_ = -1;
  std::optional<std::pair<int, int>> pointed_;
  OutputPlaces output_;
  SpectrumPlaces spectrum_;
  PixelBox strip_;
  std::vector<float> scope_samples_;                // kept from paint to paint
  std::vector<std::pair<int, int>> scope_columns_;  // each column's trace, top to bottom
  int meter_shown_ = -1;
  std::uint64_t spectra_shown_ = 0;  // the spectra drawn so far
  bool spectrum_scale_drawn_ = false;
  std::uint64_t strip_columns_shown_ = 0;  // the strip's columns since power-on drawn so far
  std::vector<EnvelopeLook> envelopes_;
  std::array<Rgb, 256> level_colours_;
};

// A picture file's canvas with the panel beside it, the panel scaled to the canvas's height.
Picture BesidePanel(const Picture& canvas, const Picture& panel);
// The width the file panel takes beside a canvas of that height.
int PanelWidthAt(int height);

}  // namespace host::inspector
