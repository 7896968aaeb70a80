#include "host/inspector/panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include "host/inspector/chip_fields.h"
#include "host/inspector/colour_map.h"
#include "host/inspector/field_legend.h"
#include "host/inspector/panel_tables.h"
#include "host/picture/text_font.h"
#include "machine/opl2.h"

namespace host::inspector {
namespace opl2 = machine::opl2;

namespace {

constexpr int kLine = kPanelLine;
constexpr int kGlyph = kGlyphWidth;

constexpr int kGlowSteps = 16;
constexpr double kSpectrumFloorDb = -84.0;  // the spectrum's colour map
constexpr double kSpectrumCeilingDb = -12.0;
constexpr std::array<double, 3> kLabelledHz = {100.0, 1000.0, 10000.0};
// The least room between two labels of a time axis.
constexpr int kAxisLabelPitch = 48;
// The demonstration's voice, marked with its operators.
constexpr int kDemonstrationVoice = 0;

constexpr Rgb kBackground = kPanelBackground;
constexpr Rgb kOddCell{0x20, 0x20, 0x30};  // every other column of the grid, to part its bytes
constexpr Rgb kText{0xC8, 0xC8, 0xC8};
constexpr Rgb kMarked = kStripPoint;  // voice 0 as the strip draws it
constexpr Rgb kHeading{0xFF, 0xC8, 0x50};
constexpr Rgb kScale{0x80, 0x80, 0x88};
constexpr Rgb kNoRegister{0x50, 0x50, 0x58};
constexpr Rgb kGlow{0xFF, 0xB0, 0x00};
constexpr Rgb kGlowText{0x10, 0x10, 0x10};
constexpr Rgb kScopeBackground{0x06, 0x0A, 0x08};
constexpr Rgb kScopeCentre{0x20, 0x38, 0x28};
constexpr Rgb kScopeTrace{0x50, 0xFF, 0x78};
constexpr Rgb kMeterBar{0x50, 0xFF, 0x78};
constexpr Rgb kMeterPeak{0xFF, 0x50, 0x50};
constexpr Rgb kCursor{0xFF, 0xFF, 0xFF};
constexpr Rgb kEnvelopeNowLine{0x58, 0x44, 0x10};

constexpr const char* kPointedHint = "point at a name for its meaning";

// The boxes of columns [first, first + count) of a sweeping plot, split where they wrap.
void SweptBoxes(const PixelBox& plot, int first, int count, std::vector<PixelBox>& changed) {
  const int to_edge = std::min(count, plot.width - first);
  changed.push_back({plot.x + first, plot.y, to_edge, plot.height});
  if (count > to_edge) {
    changed.push_back({plot.x, plot.y, count - to_edge, plot.height});
  }
}

// A frequency scale left of a plot on a log axis.
void DrawFrequencyScale(Picture& picture, const PixelBox& plot, const LogFrequencyAxis& axis) {
  for (const double hz : kLabelledHz) {
    const double row = axis.RowOf(hz);
    if (row < 0 || row >= plot.height) {
      continue;
    }
    const int y = plot.y + plot.height - 1 - static_cast<int>(row);
    FillBox(picture, {plot.x - 4, y, 3, 1}, kScale);
    const std::string label =
        hz >= 1000 ? fmt::format("{:g}k", hz / 1000) : fmt::format("{:g}", hz);
    DrawText(picture, plot.x - 5 - TextWidth(label),
             std::clamp(y - kLine / 2, plot.y - 2, plot.y + plot.height - kLine + 4), label,
             kScale);
  }
}

// The step of a time axis: 1, 2 or 5 times a power of ten, labels at least kAxisLabelPitch apart.
double AxisStep(double span, int width) {
  const double least = span * kAxisLabelPitch / width;
  double step = 1e-3;
  for (int i = 0; step < least; ++i) {
    step = std::pow(10.0, std::floor(i / 3.0) - 3) * std::array{1.0, 2.0, 5.0}[i % 3];
  }
  return step;
}

// An operator's voice, which its offset fixes.
int VoiceOfOperator(int op) {
  return DecodeOperator(RegisterFile{}, op).voice;
}

bool IsNamePart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '/';
}

// The name in a word as the legend has it: "0m" -> "m", "-24.2" -> "".
std::string NameIn(std::string_view word) {
  std::string name;
  for (const char c : word) {
    if (IsNamePart(c)) {
      name += c;
    }
  }
  return name;
}

}  // namespace

PanelShape ShapeOf(const PanelLayout& layout) {
  return {layout.columns, layout.column_width, layout.contents.names};
}

PanelPainter::PanelPainter() : follows_use_(false), shape_(ShapeOf(FilePanelLayout())) {
  for (std::size_t i = 0; i < level_colours_.size(); ++i) {
    level_colours_[i] = Viridis(static_cast<double>(i) / (level_colours_.size() - 1));
  }
  Relayout(FilePanelLayout().contents);
}

PanelPainter::PanelPainter(const PanelShape& shape) : follows_use_(true), shape_(shape) {
  for (std::size_t i = 0; i < level_colours_.size(); ++i) {
    level_colours_[i] = Viridis(static_cast<double>(i) / (level_colours_.size() - 1));
  }
  Relayout(InUse(RegisterFile{}, shape.names));
}

void PanelPainter::Reshape(const PanelShape& shape) {
  if (shape != shape_) {
    shape_ = shape;
    reshaped_ = true;
  }
}

void PanelPainter::Relayout(const PanelContents& contents) {
  layout_ =
      follows_use_ ? LayOut(contents, shape_.columns, shape_.column_width) : FilePanelLayout();
  ++layouts_;
  picture_ = BlankPicture(layout_.width, layout_.height, kBackground);
  lines_.clear();
  cells_.fill({});
  global_lines_.clear();
  globals_shown_ = ~std::uint32_t{0};
  voices_ = {};
  operators_ = {};
  for (int voice = 0; voice < opl2::kVoices; ++voice) {
    if (layout_.contents.voices >> voice & 1) {
      voices_.shown.push_back(voice);
    }
  }
  envelopes_.clear();
  for (int op = 0; op < opl2::kOperators; ++op) {
    if (layout_.contents.operators >> op & 1) {
      operators_.shown.push_back(op);
      envelopes_.emplace_back();
      envelopes_.back().op = op;
    }
  }
  const int width = layout_.column_width;
  output_ = OutputPlacesIn(layout_.box(Section::Output), width);
  spectrum_ = SpectrumPlacesIn(layout_.box(Section::Spectrum), width);
  strip_ = StripPlotIn(layout_.box(Section::Strip), width);
  scope_columns_.clear();
  meter_shown_ = -1;
  spectra_shown_ = 0;
  spectrum_scale_drawn_ = false;
  strip_columns_shown_ = 0;
  level_line_ = -1;
  pointed_line_ = -1;
  DrawStatics();
}

int PanelPainter::AddLine(int x, int y, int columns, Rgb ink, const std::string& text, bool names) {
  lines_.push_back({x, y, columns, ink, "", names, {}});
  if (!text.empty()) {
    DrawText(picture_, x, y, text, ink);
    lines_.back().shown = text;
  }
  return static_cast<int>(lines_.size()) - 1;
}

void PanelPainter::PaintLine(int line, const std::string& text, std::vector<PixelBox>& changed) {
  Line& place = lines_[line];
  std::string& shown = place.shown;
  if (text == shown) {
    return;
  }
  // Only the characters from the first that differs to the last that does.
  std::size_t first = 0;
  while (first < text.size() && first < shown.size() && text[first] == shown[first]) {
    ++first;
  }
  const std::size_t end = std::min<std::size_t>(std::max(text.size(), shown.size()), place.columns);
  const PixelBox box{place.x + static_cast<int>(first) * kGlyph, place.y,
                     static_cast<int>(end - std::min(first, end)) * kGlyph, kLine};
  FillBox(picture_, box, kBackground);
  if (first < text.size()) {
    DrawText(picture_, box.x, place.y, std::string_view(text).substr(first, end - first),
             place.ink);
  }
  shown = text;
  if (!box.empty()) {
    changed.push_back(box);
  }
}

void PanelPainter::DrawTableHeadings(Section section, std::span<const TableColumn> columns,
                                     const TableLines& table, TableRows* rows) {
  const PixelBox& box = layout_.box(section);
  const int shown = rows != nullptr ? static_cast<int>(rows->shown.size()) : 1;
  if (rows != nullptr) {
    rows->lines.assign(shown, {});
    rows->looks.assign(shown, ~std::uint64_t{0});
  }
  int y = box.y;
  for (const TableBand& band : table.bands) {
    if (table.rows == 0) {
      break;
    }
    // The headings, the registers' numbers dimmer than their fields.
    std::vector<std::string> headings;
    for (const TableColumn& column : columns) {
      headings.emplace_back(column.heading);
    }
    const std::string heading = BandLine(columns, band, headings);
    const int columns_wide = BandWidth(columns, band);
    const std::vector<int> starts = BandStarts(columns, band);
    std::vector<Line::Cell> cells;
    for (std::size_t i = 0; i < band.size(); ++i) {
      const TableColumn& column = columns[band[i]];
      const bool register_number = section == Section::Globals && IsRegisterColumn(band[i]);
      cells.push_back({starts[i], column.width, column.heading, register_number});
      const int x =
          box.x + (starts[i] + column.width - static_cast<int>(column.heading.size())) * kGlyph;
      DrawText(picture_, x, y, column.heading, register_number ? kScale : kHeading);
    }
    lines_.push_back({box.x, y, columns_wide, kHeading, heading, true, cells});
    y += kLine;
    for (int row = 0; row < shown; ++row) {
      const bool marked =
          rows != nullptr &&
          (section == Section::Voices ? rows->shown[row] == kDemonstrationVoice
                                      : VoiceOfOperator(rows->shown[row]) == kDemonstrationVoice);
      const int line = AddLine(box.x, y, columns_wide, marked ? kMarked : kText, "");
      lines_[line].cells = cells;
      if (rows != nullptr) {
        rows->lines[row].push_back(line);
      } else {
        global_lines_.push_back(line);
      }
      y += kLine;
    }
  }
  for (const std::string& fold : table.folds) {
    AddLine(box.x, y, layout_.column_width / kGlyph, kScale, fold);
    y += kLine;
  }
}

void PanelPainter::DrawPlotAxis(const PixelBox& plot, double span) {
  const double step = AxisStep(span, plot.width);
  for (double ago = 0; ago <= span + 1e-9; ago += step) {
    const int x =
        plot.x +
        std::min(plot.width - 1, static_cast<int>(std::lround((span - ago) / span * plot.width)));
    FillBox(picture_, {x, plot.y + plot.height, 1, 3}, kScale);
    const std::string label = ago == 0 ? "now" : fmt::format("-{:g}", ago);
    DrawText(picture_,
             std::clamp(x - TextWidth(label) / 2, plot.x - kGlyph,
                        plot.x + plot.width + kGlyph - TextWidth(label)),
             plot.y + plot.height + 3, label, kScale);
  }
}

void PanelPainter::DrawStatics() {
  const int characters = layout_.column_width / kGlyph;
  // The register grid: its rows' high digits, its columns' low ones.
  const PixelBox& grid = layout_.box(Section::Grid);
  for (int column = 0; column < 16; ++column) {
    const PixelBox cell = GridCell(grid, column);
    DrawText(picture_, cell.x + (cell.width - kGlyph) / 2, grid.y, fmt::format("{:X}", column),
             kHeading);
  }
  for (int row = 0; row < 16; ++row) {
    DrawText(picture_, grid.x, grid.y + kLine * (row + 1), fmt::format("{:X}0", row), kHeading);
  }

  DrawTableHeadings(Section::Globals, GlobalColumns(), GlobalLines(layout_.column_width), nullptr);
  DrawTableHeadings(Section::Voices, VoiceColumns(),
                    VoiceLines(layout_.contents.voices, layout_.column_width), &voices_);
  DrawTableHeadings(Section::Operators, OperatorColumns(),
                    OperatorLines(layout_.contents.operators, layout_.column_width), &operators_);

  // The envelopes: whose each is above it.
  if (const PixelBox& box = layout_.box(Section::Envelopes); !box.empty()) {
    AddLine(box.x, box.y, characters, kHeading,
            fmt::format("ENV since KON, {:g} s", kEnvelopeSpanMs / 1000));
    for (std::size_t i = 0; i < envelopes_.size(); ++i) {
      const OperatorFields o = DecodeOperator(RegisterFile{}, envelopes_[i].op);
      const PixelBox plot = EnvelopeBox(box, static_cast<int>(i), layout_.column_width);
      AddLine(plot.x, plot.y - kLine, kEnvelopeWidth / kGlyph,
              o.voice == kDemonstrationVoice ? kMarked : kText,
              fmt::format("{:02X} {}{}", o.offset, o.voice, o.carrier ? 'c' : 'm'));
      FillBox(picture_, plot, kScopeBackground);
    }
  }

  // The output: the oscilloscope's full scale and time, the meter's dBFS.
  const PixelBox& output = layout_.box(Section::Output);
  const PixelBox& scope = output_.scope;
  const PixelBox& meter = output_.meter;
  AddLine(output.x, output.y, characters, kHeading,
          fmt::format("output, last {} ms", kScopeSpanMs));
  level_line_ = AddLine(scope.x + scope.width - 10 * kGlyph, output.y, 10, kText, "");
  DrawScopeGround(scope);
  DrawText(picture_, output.x, scope.y - 2, "+1", kScale);
  DrawText(picture_, output.x, scope.y + scope.height / 2 - kLine / 2, " 0", kScale);
  DrawText(picture_, output.x, scope.y + scope.height - kLine + 2, "-1", kScale);
  DrawPlotAxis(scope, static_cast<double>(kScopeSpanMs));
  FillBox(picture_, meter, kScopeBackground);
  for (const int db : {0, -30, -60}) {
    const int y = meter.y + static_cast<int>(db / kMeterFloorDb * (meter.height - 1));
    FillBox(picture_, {meter.x + meter.width, y, 3, 1}, kScale);
    DrawText(picture_, meter.x + meter.width + 4,
             std::clamp(y - kLine / 2, meter.y - 1, meter.y + meter.height - kLine + 4),
             fmt::format("{}", db), kScale);
  }

  // The spectrum: silence before the first spectra, its colour bar and time; its frequency
  // scale, which is the model's, at the first paint.
  const PixelBox& spectrum = layout_.box(Section::Spectrum);
  const PixelBox& plot = spectrum_.plot;
  const PixelBox& bar = spectrum_.colour_bar;
  const double spectrum_seconds = static_cast<double>(plot.width) / kSpectraPerSecond;
  AddLine(spectrum.x, spectrum.y, characters, kHeading,
          fmt::format("spectrum Hz, last {:g} s; colour: dBFS", spectrum_seconds));
  FillBox(picture_, plot, level_colours_[0]);
  for (int y = 0; y < bar.height; ++y) {
    FillBox(picture_, {bar.x, bar.y + y, bar.width, 1},
            level_colours_[(bar.height - 1 - y) * (level_colours_.size() - 1) / (bar.height - 1)]);
  }
  DrawText(picture_, bar.x + bar.width + 4, bar.y - 2, fmt::format("{:g}", kSpectrumCeilingDb),
           kScale);
  DrawText(picture_, bar.x + bar.width + 4, bar.y + bar.height - kLine + 4,
           fmt::format("{:g}", kSpectrumFloorDb), kScale);
  DrawPlotAxis(plot, spectrum_seconds);

  // The strip: its frequency scale and time.
  const PixelBox& strip = layout_.box(Section::Strip);
  const double strip_seconds = static_cast<double>(strip_.width) * kStripColumnNs / 1'000'000'000;
  AddLine(strip.x, strip.y, characters, kHeading,
          fmt::format("voice 0 Hz, last {:g} s; grey: KON", strip_seconds));
  FillBox(picture_, strip_, kScopeBackground);
  DrawFrequencyScale(picture_, strip_, kStripAxis);
  DrawPlotAxis(strip_, strip_seconds);

  // The names: the legend, two entries a line where there is room, each name brighter than its
  // words; or the line for the name pointed at.
  if (layout_.contents.names == PanelNames::Legend) {
    const int per_line = LegendEntriesALine(layout_.column_width);
    const auto legend = Legend();
    for (const LegendPiece& piece : layout_.legend) {
      for (int line = 0; line < piece.box.height / kLine; ++line) {
        for (int k = 0; k < per_line; ++k) {
          const std::size_t entry = std::size_t(piece.first_line + line) * per_line + k;
          if (entry >= legend.size()) {
            break;
          }
          const int x = piece.box.x + k * (LegendEntryCharacters() + 1) * kGlyph;
          const int y = piece.box.y + line * kLine;
          const std::string text = LegendText(legend[entry]);
          DrawText(picture_, x, y, text, kText);
          DrawText(picture_, x, y, legend[entry].name, kHeading);
          lines_.push_back({x, y, static_cast<int>(text.size()), kText, text, false, {}});
        }
      }
    }
  } else if (layout_.contents.names == PanelNames::Pointed) {
    const PixelBox& names = layout_.box(Section::Names);
    pointed_line_ = AddLine(names.x, names.y, characters, kText, kPointedHint, false);
  }
}

void PanelPainter::PaintGrid(const RegisterActivity& activity, std::uint64_t now_ns,
                             std::vector<PixelBox>& changed) {
  const PixelBox& grid = layout_.box(Section::Grid);
  for (int reg = 0; reg < 256; ++reg) {
    const auto number = static_cast<std::uint8_t>(reg);
    int glow = 0;
    // A write lights the cell fully, and the light fades out over kWriteGlowNs.
    if (const auto last = activity.last_written_ns(number)) {
      const std::uint64_t age_ns = now_ns - std::min(now_ns, *last);
      if (age_ns < kWriteGlowNs) {
        glow = kGlowSteps - static_cast<int>(age_ns * kGlowSteps / kWriteGlowNs);
      }
    }
    CellLook& look = cells_[reg];
    const std::uint8_t value = activity.registers()[reg];
    if (look.glow == glow && look.value == value) {
      continue;
    }
    look = {value, glow};
    const double light = static_cast<double>(glow) / kGlowSteps;
    const PixelBox box = GridCell(grid, reg);
    FillBox(picture_, box, Mix(reg % 2 == 1 ? kOddCell : kBackground, kGlow, light));
    const Rgb ink = opl2::IsChipRegister(number) ? Mix(kText, kGlowText, light) : kNoRegister;
    DrawText(picture_, box.x + 1, box.y, fmt::format("{:02X}", value), ink);
    changed.push_back(box);
  }
}

void PanelPainter::PaintGlobals(const RegisterFile& registers, std::vector<PixelBox>& changed) {
  const std::uint32_t globals = std::uint32_t{registers[opl2::kTest]} << 16 |
                                std::uint32_t{registers[opl2::kKeyboardSplit]} << 8 |
                                registers[opl2::kRhythm];
  if (std::exchange(globals_shown_, globals) == globals) {
    return;
  }
  const std::vector<std::string> texts = GlobalTexts(registers);
  const TableLines table = GlobalLines(layout_.column_width);
  for (std::size_t band = 0; band < global_lines_.size(); ++band) {
    PaintLine(global_lines_[band], BandLine(GlobalColumns(), table.bands[band], texts), changed);
  }
}

// A row is written out again only when what it shows changed: most stand still.
void PanelPainter::PaintTables(const RegisterActivity& activity, std::vector<PixelBox>& changed) {
  const TableLines voices = VoiceLines(layout_.contents.voices, layout_.column_width);
  for (std::size_t row = 0; row < voices_.shown.size(); ++row) {
    const int voice = voices_.shown[row];
    if (std::exchange(voices_.looks[row], VoiceLook(activity, voice)) == voices_.looks[row]) {
      continue;
    }
    const std::vector<std::string> texts = VoiceTexts(activity, voice);
    for (std::size_t band = 0; band < voices.bands.size(); ++band) {
      PaintLine(voices_.lines[row][band], BandLine(VoiceColumns(), voices.bands[band], texts),
                changed);
    }
  }
  const TableLines operators = OperatorLines(layout_.contents.operators, layout_.column_width);
  for (std::size_t row = 0; row < operators_.shown.size(); ++row) {
    const int op = operators_.shown[row];
    if (std::exchange(operators_.looks[row], OperatorLook(activity.registers(), op)) ==
        operators_.looks[row]) {
      continue;
    }
    const std::vector<std::string> texts = OperatorTexts(activity.registers(), op);
    for (std::size_t band = 0; band < operators.bands.size(); ++band) {
      PaintLine(operators_.lines[row][band],
                BandLine(OperatorColumns(), operators.bands[band], texts), changed);
    }
  }
}

void PanelPainter::PaintOutput(const SoundWindow& sound, std::vector<PixelBox>& changed) {
  const SoundLevel level = sound.LevelOf(sound.heard(), sound.SamplesIn(kScopeSpanMs));
  PaintLine(level_line_, fmt::format("{:>10}", fmt::format("{:.1f} dBFS", level.rms_db)), changed);

  const PixelBox& box = output_.scope;
  std::vector<float>& samples = scope_samples_;
  samples.resize(sound.SamplesIn(kScopeSpanMs));
  sound.Copy(sound.heard(), samples);
  const int middle = box.y + box.height / 2;
  const double half = (box.height - 1) / 2.0;
  const auto y_of = [&](float sample) {
    const double offset = std::clamp(sample, -1.0f, 1.0f) * half;
    return middle - static_cast<int>(offset < 0 ? offset - 0.5 : offset + 0.5);
  };
  // Each column spans its samples from the lowest to the highest, joined to its neighbours.
  std::vector<std::pair<int, int>> columns(box.width);
  int previous = y_of(samples.empty() ? 0.0f : samples.front());
  for (int x = 0; x < box.width; ++x) {
    const std::size_t from = std::size_t(x) * samples.size() / box.width;
    const std::size_t to = std::max(from + 1, std::size_t(x + 1) * samples.size() / box.width);
    int low = previous;
    int high = previous;
    for (std::size_t i = from; i < to && i < samples.size(); ++i) {
      low = std::min(low, y_of(samples[i]));
      high = std::max(high, y_of(samples[i]));
    }
    columns[x] = {low, high};
    previous = y_of(samples.empty() ? 0.0f : samples[std::min(to, samples.size()) - 1]);
  }
  if (columns != scope_columns_) {
    // Only the band of rows that the old trace or the new one reaches is drawn again: a quiet
    // sound keeps near the middle.
    int top = box.y + box.height;
    int bottom = box.y;
    for (std::size_t x = 0; x < columns.size(); ++x) {
      top = std::min(top, columns[x].first);
      bottom = std::max(bottom, columns[x].second);
      if (x < scope_columns_.size()) {
        top = std::min(top, scope_columns_[x].first);
        bottom = std::max(bottom, scope_columns_[x].second);
      }
    }
    scope_columns_ = std::move(columns);
    const PixelBox band{box.x, top, box.width, bottom - top + 1};
    DrawScopeGround(band);
    for (int x = 0; x < box.width; ++x) {
      const auto [low, high] = scope_columns_[x];
      FillBox(picture_, {box.x + x, low, 1, high - low + 1}, kScopeTrace);
    }
    changed.push_back(band);
  }

  // The meter: the RMS level as a bar from kMeterFloorDb to 0 dBFS, the peak as a line.
  const PixelBox& meter = output_.meter;
  const auto meter_rows = [&](double db) {
    return static_cast<int>(
        std::lround(std::clamp(1.0 - db / kMeterFloorDb, 0.0, 1.0) * meter.height));
  };
  const int rms_rows = meter_rows(level.rms_db);
  const int peak_rows = meter_rows(level.peak_db);
  if (const int look = rms_rows * (meter.height + 1) + peak_rows; look != meter_shown_) {
    meter_shown_ = look;
    FillBox(picture_, meter, kScopeBackground);
    FillBox(picture_, {meter.x, meter.y + meter.height - rms_rows, meter.width, rms_rows},
            kMeterBar);
    FillBox(
        picture_,
        {meter.x, meter.y + std::min(meter.height - peak_rows, meter.height - 1), meter.width, 1},
        kMeterPeak);
    changed.push_back(meter);
  }
}

void PanelPainter::DrawScopeGround(const PixelBox& rows) {
  const PixelBox& scope = output_.scope;
  FillBox(picture_, rows, kScopeBackground);
  const int middle = scope.y + scope.height / 2;
  for (const int y : {scope.y, middle, scope.y + scope.height - 1}) {
    if (y < rows.y || y >= rows.y + rows.height) {
      continue;
    }
    // The middle a line, the full scale's top and bottom rows dotted.
    for (int x = 0; x < scope.width; x += y == middle ? 1 : 4) {
      PutPixel(picture_, scope.x + x, y, kScopeCentre);
    }
  }
}

void PanelPainter::PaintSpectrum(const SpectrumHistory& spectra, std::vector<PixelBox>& changed) {
  // Each spectrum has its column, the index modulo the columns; the cursor stands in the column
  // the next one will take.
  const PixelBox& plot = spectrum_.plot;
  const auto columns = static_cast<std::uint64_t>(plot.width);
  const std::uint64_t added = spectra.added();
  if (added == spectra_shown_ && spectra_shown_ != 0) {
    return;
  }
  const std::uint64_t first =
      std::max(spectra_shown_, added - std::min<std::uint64_t>(added, columns - 1));
  for (std::uint64_t index = first; index < added; ++index) {
    const int x = static_cast<int>(index % columns);
    for (int y = 0; y < plot.height; ++y) {
      const double t = (spectra.LevelDb(index, kSpectrumRows - 1 - y) - kSpectrumFloorDb) /
                       (kSpectrumCeilingDb - kSpectrumFloorDb);
      PutPixel(picture_, plot.x + x, plot.y + y,
               level_colours_[static_cast<std::size_t>(
                   std::clamp(t, 0.0, 1.0) * (level_colours_.size() - 1) + 0.5)]);
    }
  }
  const int cursor = static_cast<int>(added % columns);
  FillBox(picture_, {plot.x + cursor, plot.y, 1, plot.height}, kCursor);
  SweptBoxes(plot, static_cast<int>(first % columns), static_cast<int>(added - first) + 1, changed);
  spectra_shown_ = added;
}

void PanelPainter::PaintStrip(const FrequencyStrip& strip, std::uint64_t now_ns,
                              std::vector<PixelBox>& changed) {
  const PixelBox& plot = strip_;
  // A column is drawn once its time is over; the cursor stands in the one being filled.
  const std::uint64_t complete = now_ns / kStripColumnNs;
  if (complete == strip_columns_shown_ && complete != 0) {
    return;
  }
  const std::uint64_t first =
      std::max(strip_columns_shown_, complete - std::min<std::uint64_t>(complete, plot.width - 1));
  const auto& points = strip.points();
  auto point = std::lower_bound(
      points.begin(), points.end(), first * kStripColumnNs,
      [](const StripPoint& p, std::uint64_t time_ns) { return p.time_ns < time_ns; });
  for (std::uint64_t column = first; column < complete; ++column) {
    const int x = plot.x + static_cast<int>(column % plot.width);
    FillBox(picture_, {x, plot.y, 1, plot.height}, kScopeBackground);
    const std::uint64_t end_ns = (column + 1) * kStripColumnNs;
    const auto from = point;
    while (point != points.end() && point->time_ns < end_ns) {
      ++point;
    }
    // An impact: the column marked its whole height, the points over it.
    if (std::any_of(from, point, [](const StripPoint& p) { return p.keyed_on; })) {
      FillBox(picture_, {x, plot.y, 1, plot.height}, kStripImpact);
    }
    for (auto p = from; p != point; ++p) {
      PutPixel(picture_, x, StripY(plot, p->frequency_hz), kStripPoint);
    }
  }
  FillBox(picture_, {plot.x + static_cast<int>(complete % plot.width), plot.y, 1, plot.height},
          kCursor);
  SweptBoxes(plot, static_cast<int>(first % plot.width), static_cast<int>(complete - first) + 1,
             changed);
  strip_columns_shown_ = complete;
}

void PanelPainter::PaintEnvelopes(const ChipModel& model, std::uint64_t now_ns,
                                  std::vector<PixelBox>& changed) {
  const RegisterFile& registers = model.activity().registers();
  for (std::size_t i = 0; i < envelopes_.size(); ++i) {
    EnvelopeLook& look = envelopes_[i];
    const Envelope envelope = EnvelopeOf(registers, look.op);
    const ChipModel::KeyTimes& key = model.key_times(DecodeOperator(registers, look.op).voice);
    std::optional<double> released_ms;
    if (key.on_ns && key.off_ns) {
      released_ms = static_cast<double>(*key.off_ns - *key.on_ns) / 1e6;
    }
    bool moved = false;
    if (look.envelope != envelope || look.released_ms != released_ms) {
      look.envelope = envelope;
      look.released_ms = released_ms;
      for (int x = 0; x < kEnvelopeWidth; ++x) {
        const double ms = (x + 0.5) * kEnvelopeSpanMs / kEnvelopeWidth;
        const double db = std::min(envelope.AttenuationDb(ms, released_ms), kEnvelopeFloorDb);
        look.rows[x] = static_cast<int>(std::lround(db / kEnvelopeFloorDb * (kEnvelopeHeight - 1)));
      }
      moved = true;
    }
    int now_column = -1;
    if (key.on_ns) {
      const double since_ms = static_cast<double>(now_ns - std::min(now_ns, *key.on_ns)) / 1e6;
      now_column = std::min(kEnvelopeWidth - 1,
                            static_cast<int>(since_ms / kEnvelopeSpanMs * kEnvelopeWidth));
    }
    if (!moved && now_column == look.now_column) {
      continue;
    }
    look.now_column = now_column;
    const PixelBox box =
        EnvelopeBox(layout_.box(Section::Envelopes), static_cast<int>(i), layout_.column_width);
    FillBox(picture_, box, kScopeBackground);
    // The present: a line through the plot, under the curve, and a dot on it.
    if (look.now_column >= 0) {
      FillBox(picture_, {box.x + look.now_column, box.y, 1, box.height}, kEnvelopeNowLine);
    }
    int previous = look.rows[0];
    for (int x = 0; x < kEnvelopeWidth; ++x) {
      const int top = std::min(previous, look.rows[x]);
      const int bottom = std::max(previous, look.rows[x]);
      FillBox(picture_, {box.x + x, box.y + top, 1, bottom - top + 1}, kEnvelopeCurve);
      previous = look.rows[x];
    }
    if (look.now_column >= 0) {
      constexpr int kDot = 5;
      const int y = box.y + look.rows[look.now_column];
      FillBox(picture_,
              {std::clamp(box.x + look.now_column - kDot / 2, box.x, box.x + box.width - kDot),
               std::clamp(y - kDot / 2, box.y, box.y + box.height - kDot), kDot, kDot},
              kEnvelopeNow);
    }
    changed.push_back(box);
  }
}

void PanelPainter::PaintPointed(std::vector<PixelBox>& changed) {
  if (pointed_line_ < 0) {
    return;
  }
  std::string meaning;
  if (pointed_) {
    meaning = MeaningAt(pointed_->first, pointed_->second);
  }
  PaintLine(pointed_line_, meaning.empty() ? kPointedHint : meaning, changed);
}

std::vector<PixelBox> PanelPainter::Paint(ChipModel& model, std::uint64_t now_ns) {
  model.Advance(now_ns);
  const RegisterActivity& activity = model.activity();
  const RegisterFile& registers = activity.registers();
  bool whole = false;
  if (follows_use_) {
    const PanelContents in_use = InUse(registers, shape_.names);
    if (reshaped_ || in_use != layout_.contents) {
      reshaped_ = false;
      Relayout(in_use);
      whole = true;
    }
  }
  std::vector<PixelBox> changed;
  PaintGrid(activity, now_ns, changed);
  PaintGlobals(registers, changed);
  PaintTables(activity, changed);
  PaintEnvelopes(model, now_ns, changed);
  PaintOutput(model.sound(), changed);
  if (!spectrum_scale_drawn_) {
    // Its frequencies are the model's: up to the Nyquist limit of the sound's rate.
    const PixelBox& plot = spectrum_.plot;
    DrawFrequencyScale(picture_, plot, model.spectrum_axis());
    changed.push_back({layout_.box(Section::Spectrum).x, plot.y - kLine / 2,
                       plot.x - layout_.box(Section::Spectrum).x, plot.height + kLine});
    spectrum_scale_drawn_ = true;
  }
  PaintSpectrum(model.spectra(), changed);
  PaintStrip(model.strip(), now_ns, changed);
  PaintPointed(changed);
  if (whole) {
    return {{0, 0, picture_.width, picture_.height}};
  }
  return changed;
}

std::vector<std::string> PanelPainter::lines() const {
  std::vector<std::string> texts;
  for (const Line& line : lines_) {
    if (line.names) {
      texts.push_back(line.shown);
    }
  }
  return texts;
}

std::string PanelPainter::MeaningAt(int x, int y) const {
  const PixelBox& grid = layout_.box(Section::Grid);
  for (int reg = 0; reg < 256; ++reg) {
    const PixelBox cell = GridCell(grid, reg);
    if (x >= cell.x && x < cell.x + cell.width && y >= cell.y && y < cell.y + cell.height) {
      const std::string name = RegisterName(static_cast<std::uint8_t>(reg));
      return name.empty() ? "" : fmt::format("{:02X}  {}", reg, name);
    }
  }
  for (const Line& line : lines_) {
    if (y < line.y || y >= line.y + kLine || x < line.x ||
        x >= line.x + static_cast<int>(line.shown.size()) * kGlyph) {
      continue;
    }
    const int at = (x - line.x) / kGlyph;
    // In a table the value's own name ("0m", "FM", "sine"), else its column's; a register's
    // number heads the globals' fields.
    for (const Line::Cell& cell : line.cells) {
      if (at < cell.start || at >= cell.start + cell.width) {
        continue;
      }
      if (cell.register_number) {
        unsigned reg = 0;
        std::from_chars(cell.heading.data(), cell.heading.data() + cell.heading.size(), reg, 16);
        return fmt::format("{}  {}", cell.heading, RegisterName(static_cast<std::uint8_t>(reg)));
      }
      if (const LegendEntry* entry = LegendFor(NameIn(line.shown.substr(cell.start, cell.width)))) {
        return LegendText(*entry);
      }
      const LegendEntry* entry = LegendFor(cell.heading);
      return entry != nullptr ? LegendText(*entry) : "";
    }
    const std::size_t begin = line.shown.find_last_of(' ', at) + 1;
    const std::size_t end = std::min(line.shown.find(' ', at), line.shown.size());
    if (const LegendEntry* entry = LegendFor(NameIn(line.shown.substr(begin, end - begin)))) {
      return LegendText(*entry);
    }
    return "";
  }
  return "";
}

int PanelWidthAt(int height) {
  return static_cast<int>(std::int64_t{FilePanelLayout().width} * height / kFilePanelHeight);
}

Picture BesidePanel(const Picture& canvas, const Picture& panel) {
  const int panel_width = PanelWidthAt(canvas.height);
  Picture scaled{panel_width, canvas.height,
                 std::vector<std::uint8_t>(std::size_t(panel_width) * canvas.height * 3)};
  AreaScaler scaler(panel.width, panel.height, scaled.width, scaled.height);
  scaler.Scale(RowsOf(panel), RowsOf(scaled), {0, 0, scaled.width, scaled.height});
  Picture both{
      canvas.width + panel_width, canvas.height,
      std::vector<std::uint8_t>(std::size_t(canvas.width + panel_width) * canvas.height * 3)};
  for (int y = 0; y < canvas.height; ++y) {
    std::uint8_t* row = &both.rgb[std::size_t(y) * both.width * 3];
    std::memcpy(row, &canvas.rgb[std::size_t(y) * canvas.width * 3], std::size_t(canvas.width) * 3);
    std::memcpy(row + std::size_t(canvas.width) * 3, &scaled.rgb[std::size_t(y) * panel_width * 3],
                std::size_t(panel_width) * 3);
  }
  return both;
}

}  // namespace host::inspector
