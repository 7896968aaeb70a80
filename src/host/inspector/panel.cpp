#include "host/inspector/panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "host/inspector/chip_fields.h"
#include "host/inspector/colour_map.h"
#include "host/inspector/envelope.h"
#include "host/inspector/field_legend.h"
#include "host/picture/text_font.h"
#include "machine/opl2.h"

namespace host::inspector {
namespace opl2 = machine::opl2;

namespace {

constexpr int kLine = kTextHeight;
constexpr int kGlyph = kGlyphWidth;

// The left column: globals, the grid, the oscilloscope and meter, the spectrum, the strip.
constexpr int kLeftX = 8;
constexpr int kGlobalsY = 2;
constexpr int kGridY = 36;  // its header; the cells below it
constexpr int kCellWidth = 3 * kGlyph;
constexpr int kGridX = kLeftX + kCellWidth;  // after the row labels
constexpr int kPlotX = 40;                   // the plots, after their scales' labels
constexpr int kScopeLabelY = 312;
constexpr PixelBox kScope{32, 330, 320, 56};
constexpr PixelBox kMeter{360, 330, 16, 56};
constexpr int kMeterScaleX = kMeter.x + kMeter.width + 6;
constexpr double kMeterFloorDb = -60.0;
constexpr int kSpectrumLabelY = 408;
constexpr PixelBox kSpectrum{kPlotX, 426, kSpectrumColumns, kSpectrumRows};
constexpr PixelBox kColourBar{366, 426, 8, kSpectrumRows};
constexpr int kStripLabelY = 494;
constexpr int kLegendOnY = 592;  // the legend goes on here below the strip
// The right column: the voices, the operators, the legend's fields.
constexpr int kRightX = 424;
constexpr int kVoicesY = 2;
constexpr int kOperatorsY = 166;
constexpr int kLegendY = 474;
constexpr int kRightColumns = (kPanelWidth - kRightX) / kGlyph;
constexpr int kLeftColumns = (kRightX - kLeftX) / kGlyph;
constexpr int kLegendColumns = 31;  // two entries a line
constexpr int kLegendOnColumns = 26;

constexpr int kGlowSteps = 16;
constexpr double kSpectrumFloorDb = -84.0;  // the spectrum's colour map
constexpr double kSpectrumCeilingDb = -12.0;
constexpr std::array<double, 3> kLabelledHz = {100.0, 1000.0, 10000.0};

constexpr Rgb kBackground{0x10, 0x10, 0x18};
constexpr Rgb kText{0xC8, 0xC8, 0xC8};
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
constexpr Rgb kEnvelopeNow{0xFF, 0xB0, 0x00};

// Where each text line of the panel stands: its place among lines_.
enum LinePlace {
  kGlobals01,
  kGlobalsBd,
  kGridHeader,
  kScopeLabel,
  kLevelLabel,
  kSpectrumLabel,
  kStripLabel,
  kVoicesHeader,
  kFirstVoice,
  kOperatorsHeader = kFirstVoice + opl2::kVoices,
  kFirstOperator,
  kLinePlaces = kFirstOperator + opl2::kOperators,
};

std::string VoiceRow(const RegisterFile& registers, const RegisterActivity& activity, int voice) {
  const VoiceFields v = DecodeVoice(registers, voice);
  std::uint32_t writes = 0;
  for (const std::uint8_t base :
       {opl2::kVoiceFnumLow, opl2::kVoiceKeyBlock, opl2::kVoiceFeedback}) {
    writes += activity.writes_in_last_second(static_cast<std::uint8_t>(base + voice));
  }
  return fmt::format("{} {:4} {:3} {:3} {:9.2f} {:2} {:>3} {:5}", voice, v.fnum, v.block,
                     v.key_on ? 1 : 0, v.frequency_hz, v.feedback, v.additive ? "add" : "FM",
                     writes);
}

std::string OperatorRow(const RegisterFile& registers, int op) {
  const OperatorFields o = DecodeOperator(registers, op);
  const std::string multiple =
      o.multiple == 0 ? "x0.5" : fmt::format("x{}", static_cast<int>(o.multiple_factor));
  return fmt::format("{:02X} {}{} {:>4} {:3} {:3} {:3} {:2} {:3.1f} {:6.2f} {:2} {:2} {:3} {:2} {}",
                     o.offset, o.voice, o.carrier ? 'c' : 'm', multiple, o.key_scale_rate ? 1 : 0,
                     o.sustain_held ? 1 : 0, o.vibrato ? 1 : 0, o.tremolo ? 1 : 0,
                     o.key_scale_db_per_octave, o.attenuation_db > 0 ? -o.attenuation_db : 0.0,
                     o.attack_rate, o.decay_rate, -o.sustain_db, o.release_rate,
                     WaveformShortName(o.waveform_sounding));
}

// A legend entry as the panel draws it: "KSL  key scale level dB/oct".
std::string LegendText(const LegendEntry& entry) {
  return fmt::format("{:<4} {}{}{}", entry.name, entry.words, entry.unit.empty() ? "" : ", ",
                     entry.unit);
}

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

}  // namespace

namespace panel_layout {

int StripX(std::uint64_t time_ns) {
  return kStrip.x + static_cast<int>(time_ns / kStripColumnNs % kStrip.width);
}

int StripY(double frequency_hz) {
  const double row =
      frequency_hz > 0 ? std::clamp(kStripAxis.RowOf(frequency_hz), 0.0, kStrip.height - 1.0) : 0;
  return kStrip.y + kStrip.height - 1 - static_cast<int>(row);
}

PixelBox EnvelopeBox(int op) {
  return {kPanelWidth - kEnvelopeWidth - 8, kOperatorsY + kLine * (op + 1) + 1, kEnvelopeWidth,
          kEnvelopeHeight};
}

}  // namespace panel_layout

PanelPainter::PanelPainter()
    : picture_(BlankPicture(kPanelWidth, kPanelHeight, kBackground)), lines_(kLinePlaces) {
  namespace layout = panel_layout;
  for (std::size_t i = 0; i < level_colours_.size(); ++i) {
    level_colours_[i] = Viridis(static_cast<double>(i) / (level_colours_.size() - 1));
  }
  for (int row = 0; row < 16; ++row) {
    DrawText(picture_, kLeftX, kGridY + kLine + row * kLine, fmt::format("{:X}0", row), kHeading);
  }
  // The headings and labels, which stand still.
  std::vector<PixelBox> drawn;
  const auto heading = [&](LinePlace place, int x, int y, int columns, const std::string& text) {
    PaintLine(x, y, columns, text, lines_[place], drawn);
  };
  std::string header = "  ";
  for (int column = 0; column < 16; ++column) {
    header += fmt::format("  {:X}", column);
  }
  heading(kGridHeader, kLeftX, kGridY, kLeftColumns, header);
  heading(kScopeLabel, kLeftX, kScopeLabelY, kScope.width / kGlyph,
          fmt::format("output, last {} ms", kScopeSpanMs));
  heading(kSpectrumLabel, kLeftX, kSpectrumLabelY, kLeftColumns,
          fmt::format("spectrum, sweeping {:g} s, Hz",
                      static_cast<double>(kSpectrumColumns) / kSpectraPerSecond));
  heading(
      kStripLabel, kLeftX, kStripLabelY, kLeftColumns,
      fmt::format("voice 0 Hz each write, sweeping {} s; grey: KON", kStripSpanNs / 1'000'000'000));
  heading(kVoicesHeader, kRightX, kVoicesY, kRightColumns, "v FNUM BLK KON        Hz FB CON   w/s");
  heading(kOperatorsHeader, kRightX, kOperatorsY, kRightColumns,
          "op v  MULT KSR EGT VIB AM KSL     TL AR DR  SL RR WS    ENV");
  // The oscilloscope's full scale and time, the meter's dB.
  DrawScopeGround(kScope);
  DrawText(picture_, kLeftX, kScope.y - 2, "+1", kScale);
  DrawText(picture_, kLeftX, kScope.y + kScope.height / 2 - kLine / 2, " 0", kScale);
  DrawText(picture_, kLeftX, kScope.y + kScope.height - kLine + 2, "-1", kScale);
  constexpr int kSpanMs = static_cast<int>(kScopeSpanMs);
  for (int ms = 0; ms <= kSpanMs; ms += 5) {
    const int x = kScope.x + std::min(kScope.width - 1, ms * kScope.width / kSpanMs);
    FillBox(picture_, {x, kScope.y + kScope.height, 1, 3}, kScale);
    const std::string label =
        ms == kSpanMs ? "now" : fmt::format("-{}{}", kSpanMs - ms, ms == 0 ? " ms" : "");
    DrawText(picture_, std::clamp(x - TextWidth(label) / 2, kScope.x, kRightX - TextWidth(label)),
             kScope.y + kScope.height + 3, label, kScale);
  }
  FillBox(picture_, kMeter, kScopeBackground);
  for (const int db : {0, -30, -60}) {
    const int y = kMeter.y + static_cast<int>(db / kMeterFloorDb * (kMeter.height - 1));
    FillBox(picture_, {kMeter.x + kMeter.width, y, 3, 1}, kScale);
    DrawText(picture_, kMeterScaleX,
             std::clamp(y - kLine / 2, kMeter.y - 1, kMeter.y + kMeter.height - kLine + 4),
             fmt::format("{}", db), kScale);
  }
  // The spectrum: silence before the first spectra; its frequency scale and its colour bar.
  FillBox(picture_, kSpectrum, level_colours_[0]);
  for (int y = 0; y < kColourBar.height; ++y) {
    FillBox(picture_, {kColourBar.x, kColourBar.y + y, kColourBar.width, 1},
            level_colours_[(kColourBar.height - 1 - y) * (level_colours_.size() - 1) /
                           (kColourBar.height - 1)]);
  }
  DrawText(picture_, kColourBar.x + kColourBar.width + 4, kColourBar.y - 2,
           fmt::format("{:g}", kSpectrumCeilingDb), kScale);
  DrawText(picture_, kColourBar.x + kColourBar.width + 4,
           kColourBar.y + kColourBar.height / 2 - kLine / 2, "dB", kScale);
  DrawText(picture_, kColourBar.x + kColourBar.width + 4,
           kColourBar.y + kColourBar.height - kLine + 4, fmt::format("{:g}", kSpectrumFloorDb),
           kScale);
  // The strip's frequency scale.
  FillBox(picture_, layout::kStrip, kScopeBackground);
  DrawFrequencyScale(picture_, layout::kStrip, layout::kStripAxis);
  // The legend, two entries a line: below the operators, and on below the strip.
  const int right_entries = 2 * ((kPanelHeight - kLegendY) / kLine);
  int place = 0;
  for (const LegendEntry& entry : Legend()) {
    if (place < right_entries) {
      DrawText(picture_, kRightX + place % 2 * kLegendColumns * kGlyph,
               kLegendY + place / 2 * kLine, LegendText(entry), kText);
    } else {
      const int left = place - right_entries;
      DrawText(picture_, kLeftX + left % 2 * kLegendOnColumns * kGlyph,
               kLegendOnY + left / 2 * kLine, LegendText(entry), kText);
    }
    ++place;
  }
}

void PanelPainter::PaintLine(int x, int y, int columns, const std::string& text, std::string& shown,
                             std::vector<PixelBox>& changed) {
  if (text == shown) {
    return;
  }
  // Only the characters from the first that differs to the last that does.
  std::size_t first = 0;
  while (first < text.size() && first < shown.size() && text[first] == shown[first]) {
    ++first;
  }
  const std::size_t end = std::min<std::size_t>(std::max(text.size(), shown.size()), columns);
  const PixelBox box{x + static_cast<int>(first) * kGlyph, y,
                     static_cast<int>(end - std::min(first, end)) * kGlyph, kLine};
  FillBox(picture_, box, kBackground);
  if (first < text.size()) {
    DrawText(picture_, box.x, y, std::string_view(text).substr(first, end - first), kText);
  }
  shown = text;
  if (!box.empty()) {
    changed.push_back(box);
  }
}

void PanelPainter::PaintGrid(const RegisterActivity& activity, std::uint64_t now_ns,
                             std::vector<PixelBox>& changed) {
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
    const PixelBox box{kGridX + reg % 16 * kCellWidth, kGridY + kLine + reg / 16 * kLine,
                       kCellWidth, kLine};
    FillBox(picture_, box, Mix(kBackground, kGlow, light));
    const Rgb ink = opl2::IsChipRegister(number) ? Mix(kText, kGlowText, light) : kNoRegister;
    DrawText(picture_, box.x + kGlyph / 2, box.y, fmt::format("{:02X}", value), ink);
    changed.push_back(box);
  }
}

PixelBox PanelPainter::PaintScope(const SoundWindow& sound) {
  const PixelBox box = kScope;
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
  if (columns == scope_columns_) {
    return {};
  }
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
  return band;
}

void PanelPainter::DrawScopeGround(const PixelBox& rows) {
  FillBox(picture_, rows, kScopeBackground);
  const int middle = kScope.y + kScope.height / 2;
  for (const int y : {kScope.y, middle, kScope.y + kScope.height - 1}) {
    if (y < rows.y || y >= rows.y + rows.height) {
      continue;
    }
    // The middle a line, the full scale's top and bottom rows dotted.
    for (int x = 0; x < kScope.width; x += y == middle ? 1 : 4) {
      PutPixel(picture_, kScope.x + x, y, kScopeCentre);
    }
  }
}

void PanelPainter::PaintSpectrum(const SpectrumHistory& spectra, std::vector<PixelBox>& changed) {
  // Each spectrum has its column, the index modulo the columns; the cursor stands in the column
  // the next one will take.
  const std::uint64_t added = spectra.added();
  if (added == spectra_shown_ && spectra_shown_ != 0) {
    return;
  }
  const std::uint64_t first =
      std::max(spectra_shown_, added - std::min<std::uint64_t>(added, kSpectrumColumns - 1));
  for (std::uint64_t index = first; index < added; ++index) {
    const int x = static_cast<int>(index % kSpectrumColumns);
    for (int y = 0; y < kSpectrum.height; ++y) {
      const double t = (spectra.LevelDb(index, kSpectrumRows - 1 - y) - kSpectrumFloorDb) /
                       (kSpectrumCeilingDb - kSpectrumFloorDb);
      PutPixel(picture_, kSpectrum.x + x, kSpectrum.y + y,
               level_colours_[static_cast<std::size_t>(
                   std::clamp(t, 0.0, 1.0) * (level_colours_.size() - 1) + 0.5)]);
    }
  }
  const int cursor = static_cast<int>(added % kSpectrumColumns);
  FillBox(picture_, {kSpectrum.x + cursor, kSpectrum.y, 1, kSpectrum.height}, kCursor);
  SweptBoxes(kSpectrum, static_cast<int>(first % kSpectrumColumns),
             static_cast<int>(added - first) + 1, changed);
  spectra_shown_ = added;
}

void PanelPainter::PaintStrip(const FrequencyStrip& strip, std::uint64_t now_ns,
                              std::vector<PixelBox>& changed) {
  namespace layout = panel_layout;
  const PixelBox& plot = layout::kStrip;
  // A column is drawn once its time is over; the cursor stands in the one being filled.
  const std::uint64_t complete = now_ns / layout::kStripColumnNs;
  if (complete == strip_columns_shown_ && complete != 0) {
    return;
  }
  const std::uint64_t first =
      std::max(strip_columns_shown_, complete - std::min<std::uint64_t>(complete, plot.width - 1));
  const auto& points = strip.points();
  auto point = std::lower_bound(
      points.begin(), points.end(), first * layout::kStripColumnNs,
      [](const StripPoint& p, std::uint64_t time_ns) { return p.time_ns < time_ns; });
  for (std::uint64_t column = first; column < complete; ++column) {
    const int x = plot.x + static_cast<int>(column % plot.width);
    FillBox(picture_, {x, plot.y, 1, plot.height}, kScopeBackground);
    const std::uint64_t end_ns = (column + 1) * layout::kStripColumnNs;
    const auto from = point;
    while (point != points.end() && point->time_ns < end_ns) {
      ++point;
    }
    // An impact: the column marked its whole height, the points over it.
    if (std::any_of(from, point, [](const StripPoint& p) { return p.keyed_on; })) {
      FillBox(picture_, {x, plot.y, 1, plot.height}, layout::kStripImpact);
    }
    for (auto p = from; p != point; ++p) {
      PutPixel(picture_, x, layout::StripY(p->frequency_hz), layout::kStripPoint);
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
  namespace layout = panel_layout;
  const RegisterFile& registers = model.activity().registers();
  for (int op = 0; op < opl2::kOperators; ++op) {
    const Envelope envelope = EnvelopeOf(registers, op);
    const ChipModel::KeyTimes& key = model.key_times(DecodeOperator(registers, op).voice);
    std::optional<double> released_ms;
    if (key.on_ns && key.off_ns) {
      released_ms = static_cast<double>(*key.off_ns - *key.on_ns) / 1e6;
    }
    EnvelopeLook& look = envelopes_[op];
    bool moved = false;
    if (look.envelope != envelope || look.released_ms != released_ms) {
      look.envelope = envelope;
      look.released_ms = released_ms;
      for (int x = 0; x < layout::kEnvelopeWidth; ++x) {
        const double ms = (x + 0.5) * layout::kEnvelopeSpanMs / layout::kEnvelopeWidth;
        const double db =
            std::min(envelope.AttenuationDb(ms, released_ms), layout::kEnvelopeFloorDb);
        look.rows[x] = static_cast<int>(
            std::lround(db / layout::kEnvelopeFloorDb * (layout::kEnvelopeHeight - 1)));
      }
      moved = true;
    }
    int now_column = -1;
    if (key.on_ns) {
      const double since_ms = static_cast<double>(now_ns - std::min(now_ns, *key.on_ns)) / 1e6;
      now_column =
          std::min(layout::kEnvelopeWidth - 1,
                   static_cast<int>(since_ms / layout::kEnvelopeSpanMs * layout::kEnvelopeWidth));
    }
    if (!moved && now_column == look.now_column) {
      continue;
    }
    look.now_column = now_column;
    const PixelBox box = layout::EnvelopeBox(op);
    FillBox(picture_, box, kScopeBackground);
    int previous = look.rows[0];
    for (int x = 0; x < layout::kEnvelopeWidth; ++x) {
      const int top = std::min(previous, look.rows[x]);
      const int bottom = std::max(previous, look.rows[x]);
      FillBox(picture_, {box.x + x, box.y + top, 1, bottom - top + 1}, layout::kEnvelopeCurve);
      previous = look.rows[x];
    }
    if (look.now_column >= 0) {
      const int y = box.y + look.rows[look.now_column];
      FillBox(picture_,
              {box.x + std::min(look.now_column, layout::kEnvelopeWidth - 2),
               std::min(y, box.y + box.height - 2), 2, 2},
              kEnvelopeNow);
    }
    changed.push_back(box);
  }
}

void PanelPainter::PaintGlobals(const RegisterFile& registers, std::vector<PixelBox>& changed) {
  const GlobalFields g = DecodeGlobals(registers);
  PaintLine(kLeftX, kGlobalsY, kLeftColumns,
            fmt::format("01 WSE {}   08 CSM {} SEL {}", g.waveform_select ? 1 : 0,
                        g.composite_sine ? 1 : 0, g.note_select ? 1 : 0),
            lines_[kGlobals01], changed);
  std::string drums;
  for (int bit = static_cast<int>(g.drums.size()) - 1; bit >= 0; --bit) {
    drums += fmt::format(" {}{}", DrumName(bit), g.drums[bit] ? 1 : 0);
  }
  PaintLine(
      kLeftX, kGlobalsY + kLine, kLeftColumns,
      fmt::format("BD DAM {} DVB {} RYT {}{}", g.tremolo_depth_db > opl2::kShallowTremoloDb ? 1 : 0,
                  g.vibrato_depth_cents > opl2::kShallowVibratoCents ? 1 : 0, g.rhythm ? 1 : 0,
                  drums),
      lines_[kGlobalsBd], changed);
}

std::vector<PixelBox> PanelPainter::Paint(ChipModel& model, std::uint64_t now_ns) {
  model.Advance(now_ns);
  const RegisterActivity& activity = model.activity();
  const RegisterFile& registers = activity.registers();
  std::vector<PixelBox> changed;
  const auto line = [&](LinePlace place, int x, int y, int columns, const std::string& text) {
    PaintLine(x, y, columns, text, lines_[place], changed);
  };

  // The global registers' lines, again only when one of their registers changed.
  const std::uint32_t globals = std::uint32_t{registers[opl2::kTest]} << 16 |
                                std::uint32_t{registers[opl2::kKeyboardSplit]} << 8 |
                                registers[opl2::kRhythm];
  if (std::exchange(globals_shown_, globals) != globals) {
    PaintGlobals(registers, changed);
  }
  PaintGrid(activity, now_ns, changed);

  const SoundLevel level =
      model.sound().LevelOf(model.sound().heard(), model.sound().SamplesIn(kScopeSpanMs));
  line(kLevelLabel, kMeter.x, kScopeLabelY, (kRightX - kMeter.x) / kGlyph,
       fmt::format("{:.1f} dB", level.rms_db));
  if (const PixelBox scope = PaintScope(model.sound()); !scope.empty()) {
    changed.push_back(scope);
  }
  // The meter: the RMS level as a bar from kMeterFloorDb to 0 dB, the peak as a line.
  const auto meter_rows = [](double db) {
    return static_cast<int>(
        std::lround(std::clamp(1.0 - db / kMeterFloorDb, 0.0, 1.0) * kMeter.height));
  };
  const int rms_rows = meter_rows(level.rms_db);
  const int peak_rows = meter_rows(level.peak_db);
  if (const int meter = rms_rows * (kMeter.height + 1) + peak_rows; meter != meter_shown_) {
    meter_shown_ = meter;
    FillBox(picture_, kMeter, kScopeBackground);
    FillBox(picture_, {kMeter.x, kMeter.y + kMeter.height - rms_rows, kMeter.width, rms_rows},
            kMeterBar);
    FillBox(picture_,
            {kMeter.x, kMeter.y + std::min(kMeter.height - peak_rows, kMeter.height - 1),
             kMeter.width, 1},
            kMeterPeak);
    changed.push_back(kMeter);
  }

  if (!spectrum_scale_drawn_) {
    // Its frequencies are the model's: up to the Nyquist limit of the sound's rate.
    DrawFrequencyScale(picture_, kSpectrum, model.spectrum_axis());
    changed.push_back({0, kSpectrum.y - kLine / 2, kSpectrum.x, kSpectrum.height + kLine});
    spectrum_scale_drawn_ = true;
  }
  PaintSpectrum(model.spectra(), changed);
  PaintStrip(model.strip(), now_ns, changed);

  // A row is written out again only when what it shows changed: most stand still.
  for (int voice = 0; voice < opl2::kVoices; ++voice) {
    std::uint64_t writes = 0;
    std::uint64_t shows = 0;
    for (const std::uint8_t base :
         {opl2::kVoiceFnumLow, opl2::kVoiceKeyBlock, opl2::kVoiceFeedback}) {
      const auto reg = static_cast<std::uint8_t>(base + voice);
      writes += activity.writes_in_last_second(reg);
      shows = shows << 8 | registers[reg];
    }
    shows |= writes << 24;
    if (std::exchange(voice_shows_[voice], shows) != shows) {
      line(static_cast<LinePlace>(kFirstVoice + voice), kRightX, kVoicesY + kLine * (voice + 1),
           kRightColumns, VoiceRow(registers, activity, voice));
    }
  }
  for (int op = 0; op < opl2::kOperators; ++op) {
    const std::uint8_t offset = opl2::OperatorOffset(op);
    std::uint64_t shows = registers[opl2::kTest];
    for (const std::uint8_t base :
         {opl2::kOperatorFlags, opl2::kOperatorLevel, opl2::kOperatorAttackDecay,
          opl2::kOperatorSustainRelease, opl2::kOperatorWaveform}) {
      shows = shows << 8 | registers[base + offset];
    }
    if (std::exchange(operator_shows_[op], shows) == shows) {
      continue;
    }
    line(static_cast<LinePlace>(kFirstOperator + op), kRightX, kOperatorsY + kLine * (op + 1),
         kRightColumns - panel_layout::kEnvelopeWidth / kGlyph - 2, OperatorRow(registers, op));
  }
  PaintEnvelopes(model, now_ns, changed);
  return changed;
}

int PanelWidthAt(int height) {
  return static_cast<int>(std::int64_t{kPanelWidth} * height / kPanelHeight);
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
