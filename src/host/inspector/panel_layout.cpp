#include "host/inspector/panel_layout.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>

#include "host/inspector/field_legend.h"
#include "host/inspector/panel_tables.h"
#include "host/inspector/sound_window.h"
#include "host/picture/text_font.h"

namespace host::inspector {
namespace opl2 = machine::opl2;

namespace {

constexpr int kGlyph = kGlyphWidth;
constexpr int kLine = kPanelLine;
constexpr int kGridWidth = kGridLabelWidth + 16 * kGridCellWidth;
constexpr int kEnvelopeGapX = 12;
constexpr int kEnvelopeGapY = 8;
// A plot's section: its label line, the plot a little below it, its ticks and the time axis's
// labels under it.
constexpr int kPlotTop = kLine + 2;
constexpr int kAxisHeight = 3 + kLine;
// Left of the scope its full scale's labels; right of it the meter and the meter's labels.
constexpr int kScopeLeft = 3 * kGlyph;
constexpr int kScopeHeight = 48;
constexpr int kMeterGap = 8;
constexpr int kMeterWidth = 12;
constexpr int kMeterLabels = 4 + 3 * kGlyph;
constexpr int kWidestScope = 320;
// Left of the spectrum and the strip their frequency labels ("10k"); right of the spectrum its
// colour bar and the bar's labels ("-84").
constexpr int kFrequencyLabels = 4 * kGlyph;
constexpr int kColourBarGap = 6;
constexpr int kColourBarWidth = 8;
constexpr int kColourBarLabels = 4 + 3 * kGlyph;
// The spectrum's and the strip's widths are whole seconds.
constexpr int kStripColumnsASecond = static_cast<int>(1'000'000'000 / kStripColumnNs);
constexpr int kWidestStrip = static_cast<int>(kStripSpanNs / kStripColumnNs);

int ScopeWidth(int column_width) {
  return std::min(kWidestScope, column_width - kScopeLeft - kMeterGap - kMeterWidth - kMeterLabels);
}
int SpectrumWidth(int column_width) {
  const int room =
      column_width - kFrequencyLabels - kColourBarGap - kColourBarWidth - kColourBarLabels;
  return std::min(kSpectrumColumns, room / kSpectraPerSecond * kSpectraPerSecond);
}
int StripWidth(int column_width) {
  const int room = column_width - kFrequencyLabels;
  return std::min(kWidestStrip, room / kStripColumnsASecond * kStripColumnsASecond);
}

int Count(std::uint32_t bits) {
  return __builtin_popcount(bits);
}

// "voices 1-8: silent": the folded ones, runs of neighbours as ranges, in lines of `characters`
// (a line that goes on is indented).
std::vector<std::string> FoldLines(const char* one, const char* many, std::uint32_t shown,
                                   int count, std::string (*name)(int), int characters) {
  std::vector<std::string> runs;
  int folded = 0;
  for (int i = 0; i < count;) {
    if (shown >> i & 1) {
      ++i;
      continue;
    }
    int end = i + 1;
    while (end < count && !(shown >> end & 1)) {
      ++end;
    }
    runs.push_back(end - i == 1 ? name(i) : name(i) + "-" + name(end - 1));
    folded += end - i;
    i = end;
  }
  if (runs.empty()) {
    return {};
  }
  std::vector<std::string> lines;
  std::string line = std::string(folded == 1 ? one : many) + " ";
  bool placed = false;  // a run on the line
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const bool last = r + 1 == runs.size();
    const std::string piece = runs[r] + (last ? ": silent" : ",");
    if (placed && line.size() + piece.size() > static_cast<std::size_t>(characters)) {
      line.pop_back();
      lines.push_back(line);
      line = "  ";
    }
    line += piece + (last ? "" : " ");
    placed = true;
  }
  lines.push_back(line);
  return lines;
}

std::string VoiceName(int voice) {
  return fmt::format("{}", voice);
}
std::string OperatorName(int op) {
  return fmt::format("{:02X}", opl2::OperatorOffset(op));
}

TableLines TableOf(std::span<const TableColumn> columns, int rows, int column_width) {
  return {Bands(columns, column_width / kGlyph), rows, {}};
}

int EnvelopesALine(int column_width) {
  return std::max(1, (column_width + kEnvelopeGapX) / (kEnvelopeWidth + kEnvelopeGapX));
}

int LegendLines(int column_width) {
  const int per_line = LegendEntriesALine(column_width);
  return (static_cast<int>(Legend().size()) + per_line - 1) / per_line;
}

// How high each section is in a column of that width; 0 for one not shown.
std::array<int, kSections> SectionHeights(const PanelContents& contents, int column_width) {
  std::array<int, kSections> heights{};
  const auto set = [&](Section section, int height) {
    heights[static_cast<int>(section)] = height;
  };
  set(Section::Grid, 17 * kLine);
  set(Section::Globals, GlobalLines(column_width).lines() * kLine);
  set(Section::Voices, VoiceLines(contents.voices, column_width).lines() * kLine);
  set(Section::Operators, OperatorLines(contents.operators, column_width).lines() * kLine);
  if (const int shown = Count(contents.operators); shown > 0) {
    const int rows = (shown + EnvelopesALine(column_width) - 1) / EnvelopesALine(column_width);
    set(Section::Envelopes, kLine + rows * (kLine + kEnvelopeHeight) + (rows - 1) * kEnvelopeGapY);
  }
  set(Section::Output, kPlotTop + kScopeHeight + kAxisHeight);
  set(Section::Spectrum, kPlotTop + kSpectrumRows + kAxisHeight);
  set(Section::Strip, kPlotTop + kStripHeight + kAxisHeight);
  switch (contents.names) {
    case PanelNames::Legend:
      set(Section::Names, LegendLines(column_width) * kLine);
      break;
    case PanelNames::Pointed:
      set(Section::Names, kLine);
      break;
    case PanelNames::None:
      break;
  }
  return heights;
}

// The sections down the columns within a height of `height` below the margin: each whole
// (the legend a line at a time) where it fits in the column, else at the top of the next. The
// layout holds them, and its columns are those used; none when a section is higher than that.
std::optional<PanelLayout> Fill(const PanelContents& contents, int column_width,
                                const std::array<int, kSections>& heights, int height) {
  PanelLayout layout;
  layout.contents = contents;
  layout.column_width = column_width;
  int column = 0;
  int bottom = 0;  // of the column's last section
  int lowest = 0;
  const auto x_of = [&](int c) { return kPanelMargin + c * (column_width + kColumnGap); };
  for (int s = 0; s < kSections; ++s) {
    const int h = heights[s];
    if (h == 0) {
      continue;
    }
    if (static_cast<Section>(s) == Section::Names && contents.names == PanelNames::Legend) {
      for (int line = 0; line < h / kLine;) {
        int top = bottom == 0 ? 0 : bottom + kSectionGap;
        if ((height - top) / kLine < 1) {
          ++column;
          top = 0;
        }
        const int lines = std::min((height - top) / kLine, h / kLine - line);
        if (lines < 1) {
          return std::nullopt;
        }
        layout.legend.push_back(
            {{x_of(column), kPanelMargin + top, column_width, lines * kLine}, line});
        line += lines;
        bottom = top + lines * kLine;
        lowest = std::max(lowest, bottom);
      }
      layout.boxes[s] = layout.legend.front().box;
      continue;
    }
    if (h > height) {
      return std::nullopt;
    }
    int top = bottom == 0 ? 0 : bottom + kSectionGap;
    if (top + h > height) {
      ++column;
      top = 0;
    }
    layout.boxes[s] = {x_of(column), kPanelMargin + top, column_width, h};
    bottom = top + h;
    lowest = std::max(lowest, bottom);
  }
  layout.columns = column + 1;
  layout.width = 2 * kPanelMargin + layout.columns * column_width + column * kColumnGap;
  layout.height = 2 * kPanelMargin + lowest;
  return layout;
}

}  // namespace

PanelContents InUse(const RegisterFile& registers, PanelNames names) {
  PanelContents contents{0, 0, names};
  for (int voice = 0; voice < opl2::kVoices; ++voice) {
    contents.voices |= VoiceInUse(registers, voice) ? 1u << voice : 0;
  }
  for (int op = 0; op < opl2::kOperators; ++op) {
    contents.operators |= OperatorInUse(registers, op) ? 1u << op : 0;
  }
  return contents;
}

int LeastColumnWidth() {
  return kGridWidth;
}

int WidestColumnWidth() {
  const int legend = (2 * LegendEntryCharacters() + 1) * kGlyph;
  const int tables =
      kGlyph * std::max({BandWidth(GlobalColumns(), Bands(GlobalColumns(), INT_MAX)[0]),
                         BandWidth(VoiceColumns(), Bands(VoiceColumns(), INT_MAX)[0]),
                         BandWidth(OperatorColumns(), Bands(OperatorColumns(), INT_MAX)[0])});
  const int plots = std::max(
      {kScopeLeft + kWidestScope + kMeterGap + kMeterWidth + kMeterLabels,
       kFrequencyLabels + kSpectrumColumns + kColourBarGap + kColourBarWidth + kColourBarLabels,
       kFrequencyLabels + kWidestStrip});
  return std::max({legend, tables, plots, kGridWidth});
}

PanelLayout LayOut(const PanelContents& contents, int columns, int column_width) {
  column_width = std::max(column_width, LeastColumnWidth());
  const std::array<int, kSections> heights = SectionHeights(contents, column_width);
  // The least height at which they fill no more than `columns` columns.
  // The least: the highest whole section, or a line of the legend, which may be cut.
  int low = kLine;
  int high = kSectionGap * kSections;
  for (int s = 0; s < kSections; ++s) {
    if (!(static_cast<Section>(s) == Section::Names && contents.names == PanelNames::Legend)) {
      low = std::max(low, heights[s]);
    }
    high += heights[s];
  }
  while (low < high) {
    const int middle = (low + high) / 2;
    const auto filled = Fill(contents, column_width, heights, middle);
    if (filled && filled->columns <= columns) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return *Fill(contents, column_width, heights, high);
}

std::optional<PanelLayout> FitPanel(const PanelContents& contents, int width, int height) {
  for (int columns = 1;; ++columns) {
    const int room = width - 2 * kPanelMargin - (columns - 1) * kColumnGap;
    if (room / columns < LeastColumnWidth()) {
      return std::nullopt;
    }
    PanelLayout layout = LayOut(contents, columns, std::min(WidestColumnWidth(), room / columns));
    if (layout.height <= height) {
      return layout;
    }
  }
}

PanelLayout LowestPanel(const PanelContents& contents, int width) {
  const int room = width - 2 * kPanelMargin;
  const int columns = std::max(1, (room + kColumnGap) / (LeastColumnWidth() + kColumnGap));
  return LayOut(contents, columns,
                std::min(WidestColumnWidth(), (room - (columns - 1) * kColumnGap) / columns));
}

const PanelLayout& FilePanelLayout() {
  static const PanelLayout layout = [] {
    PanelLayout fitted = *FitPanel(PanelContents{}, INT_MAX / 2, kFilePanelHeight);
    fitted.height = kFilePanelHeight;
    return fitted;
  }();
  return layout;
}

PixelBox GridCell(const PixelBox& grid, int reg) {
  return {grid.x + kGridLabelWidth + reg % 16 * kGridCellWidth, grid.y + kLine * (1 + reg / 16),
          kGridCellWidth, kLine};
}

TableLines GlobalLines(int column_width) {
  return TableOf(GlobalColumns(), 1, column_width);
}

TableLines VoiceLines(std::uint32_t shown, int column_width) {
  TableLines lines = TableOf(VoiceColumns(), Count(shown), column_width);
  lines.folds =
      FoldLines("voice", "voices", shown, opl2::kVoices, VoiceName, column_width / kGlyph);
  return lines;
}

TableLines OperatorLines(std::uint32_t shown, int column_width) {
  TableLines lines = TableOf(OperatorColumns(), Count(shown), column_width);
  lines.folds = FoldLines("operator", "operators", shown, opl2::kOperators, OperatorName,
                          column_width / kGlyph);
  return lines;
}

PixelBox EnvelopeBox(const PixelBox& envelopes, int index, int column_width) {
  const int per_line = EnvelopesALine(column_width);
  return {
      envelopes.x + index % per_line * (kEnvelopeWidth + kEnvelopeGapX),
      envelopes.y + kLine + index / per_line * (kLine + kEnvelopeHeight + kEnvelopeGapY) + kLine,
      kEnvelopeWidth, kEnvelopeHeight};
}

OutputPlaces OutputPlacesIn(const PixelBox& output, int column_width) {
  const PixelBox scope{output.x + kScopeLeft, output.y + kPlotTop, ScopeWidth(column_width),
                       kScopeHeight};
  return {scope, {scope.x + scope.width + kMeterGap, scope.y, kMeterWidth, kScopeHeight}};
}

SpectrumPlaces SpectrumPlacesIn(const PixelBox& spectrum, int column_width) {
  const PixelBox plot{spectrum.x + kFrequencyLabels, spectrum.y + kPlotTop,
                      SpectrumWidth(column_width), kSpectrumRows};
  return {plot, {plot.x + plot.width + kColourBarGap, plot.y, kColourBarWidth, kSpectrumRows}};
}

PixelBox StripPlotIn(const PixelBox& strip, int column_width) {
  return {strip.x + kFrequencyLabels, strip.y + kPlotTop, StripWidth(column_width), kStripHeight};
}

int StripX(const PixelBox& plot, std::uint64_t time_ns) {
  return plot.x + static_cast<int>(time_ns / kStripColumnNs % plot.width);
}

int StripY(const PixelBox& plot, double frequency_hz) {
  const double row =
      frequency_hz > 0 ? std::clamp(kStripAxis.RowOf(frequency_hz), 0.0, plot.height - 1.0) : 0;
  return plot.y + plot.height - 1 - static_cast<int>(row);
}

int LegendEntryCharacters() {
  static const int characters = [] {
    int longest = 0;
    for (const LegendEntry& entry : Legend()) {
      longest = std::max(longest, static_cast<int>(LegendText(entry).size()));
    }
    return longest;
  }();
  return characters;
}

int LegendEntriesALine(int column_width) {
  return std::max(1, (column_width / kGlyph + 1) / (LegendEntryCharacters() + 1));
}

}  // namespace host::inspector
