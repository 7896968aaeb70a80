// The inspector's panel laid out for the room it is given, in its own pixels (8x16 a character
// of the VGA font). Its sections go down the first column, then the next, each whole, except the
// legend, whose lines go on into the next column; the panel is as low as its columns allow.
// A column is at least as wide as the register grid; where it is narrower than a table of
// fields, the table is cut into bands (field_table.h). The voices and the operators in use are
// shown in full, the silent ones folded into a line ("voices 1-8: silent").
//
// FitPanel is the one rule by which every front end sizes the panel: the fewest columns that
// fit its room. The window and the page place it beside the picture by it
// (panel_arrangement.h); picture files keep the fixed layout of FilePanelLayout.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/inspector/chip_fields.h"
#include "host/inspector/chip_model.h"
#include "host/inspector/field_table.h"
#include "host/inspector/frequency_strip.h"
#include "host/picture/area_scaler.h"
#include "machine/opl2.h"

namespace host::inspector {

inline constexpr int kPanelLine = 16;  // the font's height
inline constexpr int kPanelMargin = 4;
inline constexpr int kSectionGap = 12;
inline constexpr int kColumnGap = 12;

// How the panel says what its names mean: its legend among its sections (picture files, the
// window where it has room), one line that says it for the name the pointer is on (the window
// where it has not), or not at all (the page, which lists the legend beside the panel).
enum class PanelNames { Legend, Pointed, None };

inline constexpr std::uint32_t kEveryVoice = (1u << machine::opl2::kVoices) - 1;
inline constexpr std::uint32_t kEveryOperator = (1u << machine::opl2::kOperators) - 1;

// What the panel shows, which decides how high its sections are: the voices and the operators
// shown in full, a bit each (voice 0 and operator 0 the lowest), and how it names.
struct PanelContents {
  std::uint32_t voices = kEveryVoice;
  std::uint32_t operators = kEveryOperator;
  PanelNames names = PanelNames::Legend;
  bool operator==(const PanelContents&) const = default;
};
// The voices and operators in use in a register file shown in full, the silent ones folded.
PanelContents InUse(const RegisterFile& registers, PanelNames names);

enum class Section { Grid, Globals, Voices, Operators, Envelopes, Output, Spectrum, Strip, Names };
inline constexpr int kSections = 9;

// A run of the legend's lines in a column.
struct LegendPiece {
  PixelBox box;
  int first_line = 0;
};

struct PanelLayout {
  PanelContents contents;
  int columns = 0;
  int column_width = 0;
  int width = 0;
  int height = 0;
  std::array<PixelBox, kSections> boxes{};  // each section's, empty for one not shown
  std::vector<LegendPiece> legend;          // with PanelNames::Legend

  const PixelBox& box(Section section) const { return boxes[static_cast<int>(section)]; }
};

// The narrowest column: the register grid's width.
int LeastColumnWidth();
// The widest a column need be: every table in one band, the legend two entries a line, the plots
// at their full width.
int WidestColumnWidth();

// The panel in `columns` columns of column_width pixels (at least LeastColumnWidth()).
PanelLayout LayOut(const PanelContents& contents, int columns, int column_width);
// The panel with the fewest columns that fit width x height, each as wide as the room gives, up
// to WidestColumnWidth(); nothing when none fits.
std::optional<PanelLayout> FitPanel(const PanelContents& contents, int width, int height);
// The panel as low as `width` allows: as many columns as fit it (one at least).
PanelLayout LowestPanel(const PanelContents& contents, int width);
// The layout of picture files: every voice and operator and the legend, in the fewest columns
// of WidestColumnWidth() that fit kFilePanelHeight.
inline constexpr int kFilePanelHeight = 720;  // three canvas units of 240: 1:1 at scale 3
const PanelLayout& FilePanelLayout();

// --- where things lie within the sections ---------------------------------------------------

// The register grid: a row of 16 registers a line under a line of their low digits.
inline constexpr int kGridLabelWidth = 20;
inline constexpr int kGridCellWidth = 18;
PixelBox GridCell(const PixelBox& grid, int reg);

// A table's lines: each band's heading and rows, then the folded ones' lines.
struct TableLines {
  std::vector<TableBand> bands;
  int rows = 0;                    // shown in each band
  std::vector<std::string> folds;  // "voices 1-8: silent"

  int lines() const {
    return static_cast<int>(bands.size()) * (rows > 0 ? 1 + rows : 0) +
           static_cast<int>(folds.size());
  }
};
TableLines GlobalLines(int column_width);
TableLines VoiceLines(std::uint32_t shown, int column_width);
TableLines OperatorLines(std::uint32_t shown, int column_width);

// Each shown operator's envelope: the time since its voice's key went on across, the level
// down; a line above it says whose it is.
inline constexpr int kEnvelopeWidth = 120;
inline constexpr int kEnvelopeHeight = 40;
inline constexpr double kEnvelopeSpanMs = 2000.0;
inline constexpr double kEnvelopeFloorDb = 48.0;
// The plot of the index-th shown operator.
PixelBox EnvelopeBox(const PixelBox& envelopes, int index, int column_width);

// The plots under their label lines, each with a time axis below it.
struct OutputPlaces {
  PixelBox scope;  // the last kScopeSpanMs of the sound, full scale up and down
  PixelBox meter;  // its level
};
OutputPlaces OutputPlacesIn(const PixelBox& output, int column_width);
inline constexpr double kMeterFloorDb = -60.0;
struct SpectrumPlaces {
  PixelBox plot;  // a column a spectrum, sweeping
  PixelBox colour_bar;
};
SpectrumPlaces SpectrumPlacesIn(const PixelBox& spectrum, int column_width);
// Voice 0's frequency: a column every kStripColumnNs, sweeping, frequency up on a log scale.
inline constexpr std::uint64_t kStripColumnNs = kStripSpanNs / 320;
inline constexpr int kStripHeight = 64;
inline constexpr LogFrequencyAxis kStripAxis{10.0, 10'000.0, kStripHeight};
PixelBox StripPlotIn(const PixelBox& strip, int column_width);
// The strip's column and row of a write to voice 0 at that time and frequency.
int StripX(const PixelBox& plot, std::uint64_t time_ns);
int StripY(const PixelBox& plot, double frequency_hz);

// The legend's entries a line, and the characters of each.
int LegendEntriesALine(int column_width);
int LegendEntryCharacters();

}  // namespace host::inspector
