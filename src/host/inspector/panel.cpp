#include "host/inspector/panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/inspector/chip_fields.h"
#include "host/inspector/colour_map.h"
#include "host/picture/text_font.h"
#include "machine/opl2.h"

namespace host::inspector {
namespace opl2 = machine::opl2;

namespace {

constexpr int kLine = kTextHeight;
constexpr int kGlyph = kGlyphWidth;

// The left column: globals, the grid, the oscilloscope and meter, the spectrum.
constexpr int kLeftX = 8;
constexpr int kGlobalsY = 2;
constexpr int kGridY = 36;  // its header; the cells below it
constexpr int kCellWidth = 3 * kGlyph;
constexpr int kGridX = kLeftX + kCellWidth;  // after the row labels
constexpr int kScopeLabelY = 312;
constexpr int kScopeY = 330;
constexpr int kScopeWidth = 320;
constexpr int kScopeHeight = 56;
constexpr int kMeterX = kLeftX + kScopeWidth + 16;
constexpr int kMeterWidth = 16;
constexpr double kMeterFloorDb = -60.0;
constexpr int kSpectrumLabelY = 390;
constexpr int kSpectrumY = 408;
// The right column: the voices, then the operators.
constexpr int kRightX = 432;
constexpr int kVoicesY = 2;
constexpr int kOperatorsY = 170;
constexpr int kRightColumns = (kPanelWidth - kRightX) / kGlyph;
constexpr int kLeftColumns = (kRightX - kLeftX) / kGlyph;

constexpr int kGlowSteps = 16;
constexpr std::uint64_t kSpectrumStep = 2;  // the spectrum scrolls by two columns at a time
constexpr double kSpectrumFloorDb = -84.0;  // the spectrum's colour map
constexpr double kSpectrumCeilingDb = -12.0;

constexpr Rgb kBackground{0x10, 0x10, 0x18};
constexpr Rgb kText{0xC8, 0xC8, 0xC8};
constexpr Rgb kHeading{0xFF, 0xC8, 0x50};
constexpr Rgb kNoRegister{0x50, 0x50, 0x58};
constexpr Rgb kGlow{0xFF, 0xB0, 0x00};
constexpr Rgb kGlowText{0x10, 0x10, 0x10};
constexpr Rgb kScopeBackground{0x06, 0x0A, 0x08};
constexpr Rgb kScopeCentre{0x20, 0x38, 0x28};
constexpr Rgb kScopeTrace{0x50, 0xFF, 0x78};
constexpr Rgb kMeterBar{0x50, 0xFF, 0x78};
constexpr Rgb kMeterPeak{0xFF, 0x50, 0x50};

// Where each text line of the panel stands: its place among lines_.
enum LinePlace {
  kGlobals01,
  kGlobalsBd,
  kGridHeader,
  kScopeLabel,
  kLevelLabel,
  kSpectrumLabel,
  kVoicesHeader,
  kFirstVoice,
  kOperatorsHeader = kFirstVoice + opl2::kVoices,
  kFirstOperator,
  kLinePlaces = kFirstOperator + opl2::kOperators,
};

const char* WaveShort(int waveform) {
  static constexpr std::array<const char*, 4> kNames = {"sine", "half", "abs", "qtr"};
  return kNames[waveform & 3];
}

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
                     WaveShort(o.waveform_sounding));
}

}  // namespace

PanelPainter::PanelPainter()
    : picture_(BlankPicture(kPanelWidth, kPanelHeight, kBackground)), lines_(kLinePlaces) {
  for (std::size_t i = 0; i < level_colours_.size(); ++i) {
    level_colours_[i] = Viridis(static_cast<double>(i) / (level_colours_.size() - 1));
  }
  for (int row = 0; row < 16; ++row) {
    DrawText(picture_, kLeftX, kGridY + kLine + row * kLine, fmt::format("{:X}0", row), kHeading);
  }
  // Before the first spectra: silence.
  FillBox(picture_, {kLeftX, kSpectrumY, kSpectrumColumns, kSpectrumRows}, level_colours_[0]);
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
  const PixelBox box{kLeftX, kScopeY, kScopeWidth, kScopeHeight};
  std::vector<float> samples(sound.SamplesIn(kScopeSpanMs));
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
  scope_columns_ = std::move(columns);
  FillBox(picture_, box, kScopeBackground);
  FillBox(picture_, {box.x, middle, box.width, 1}, kScopeCentre);
  for (int x = 0; x < box.width; ++x) {
    const auto [low, high] = scope_columns_[x];
    FillBox(picture_, {box.x + x, low, 1, high - low + 1}, kScopeTrace);
  }
  return box;
}

PixelBox PanelPainter::PaintSpectrum(const SpectrumHistory& spectra) {
  const PixelBox box{kLeftX, kSpectrumY, kSpectrumColumns, kSpectrumRows};
  // It scrolls by whole steps, so that the box changes half as often.
  const std::uint64_t showable = spectra.added() - spectra.added() % kSpectrumStep;
  const auto fresh =
      static_cast<int>(std::min<std::uint64_t>(showable - spectra_shown_, kSpectrumColumns));
  if (fresh == 0) {
    return {};
  }
  spectra_shown_ = showable;
  const int kept = kSpectrumColumns - fresh;
  bool moved = false;
  for (int y = 0; y < box.height; ++y) {
    std::uint8_t* row = &picture_.rgb[(std::size_t(box.y + y) * picture_.width + box.x) * 3];
    std::memmove(row, row + std::size_t(fresh) * 3, std::size_t(kept) * 3);
    const int spectrum_row = kSpectrumRows - 1 - y;
    for (int x = kept; x < kSpectrumColumns; ++x) {
      const std::uint64_t index = showable + x - kSpectrumColumns;  // wraps below 0: silence
      const double t = (spectra.LevelDb(index, spectrum_row) - kSpectrumFloorDb) /
                       (kSpectrumCeilingDb - kSpectrumFloorDb);
      const Rgb colour = level_colours_[static_cast<std::size_t>(
          std::clamp(t, 0.0, 1.0) * (level_colours_.size() - 1) + 0.5)];
      std::uint8_t* pixel = row + std::size_t(x) * 3;
      moved |= pixel[0] != colour.red || pixel[1] != colour.green || pixel[2] != colour.blue;
      pixel[0] = colour.red;
      pixel[1] = colour.green;
      pixel[2] = colour.blue;
    }
  }
  return moved ? box : PixelBox{};
}

std::vector<PixelBox> PanelPainter::Paint(ChipModel& model, std::uint64_t now_ns) {
  model.Advance(now_ns);
  const RegisterActivity& activity = model.activity();
  const RegisterFile& registers = activity.registers();
  std::vector<PixelBox> changed;
  const auto line = [&](LinePlace place, int x, int y, int columns, const std::string& text) {
    PaintLine(x, y, columns, text, lines_[place], changed);
  };

  const GlobalFields g = DecodeGlobals(registers);
  line(kGlobals01, kLeftX, kGlobalsY, kLeftColumns,
       fmt::format("01 WSE {}   08 CSM {} SEL {}", g.waveform_select ? 1 : 0,
                   g.composite_sine ? 1 : 0, g.note_select ? 1 : 0));
  std::string drums;
  for (int bit = static_cast<int>(g.drums.size()) - 1; bit >= 0; --bit) {
    drums += fmt::format(" {}{}", DrumName(bit), g.drums[bit] ? 1 : 0);
  }
  line(kGlobalsBd, kLeftX, kGlobalsY + kLine, kLeftColumns,
       fmt::format(
           "BD DAM {} DVB {} RYT {}{}", g.tremolo_depth_db > opl2::kShallowTremoloDb ? 1 : 0,
           g.vibrato_depth_cents > opl2::kShallowVibratoCents ? 1 : 0, g.rhythm ? 1 : 0, drums));
  std::string header = "  ";
  for (int column = 0; column < 16; ++column) {
    header += fmt::format("  {:X}", column);
  }
  line(kGridHeader, kLeftX, kGridY, kLeftColumns, header);
  PaintGrid(activity, now_ns, changed);

  const SoundLevel level =
      model.sound().LevelOf(model.sound().heard(), model.sound().SamplesIn(kScopeSpanMs));
  line(kScopeLabel, kLeftX, kScopeLabelY, kScopeWidth / kGlyph,
       fmt::format("output, last {} ms", kScopeSpanMs));
  line(kLevelLabel, kMeterX, kScopeLabelY, (kRightX - kMeterX) / kGlyph,
       fmt::format("{:.1f} dB", level.rms_db));
  if (const PixelBox scope = PaintScope(model.sound()); !scope.empty()) {
    changed.push_back(scope);
  }
  // The meter: the RMS level as a bar from kMeterFloorDb to 0 dB, the peak as a line.
  const auto meter_rows = [](double db) {
    return static_cast<int>(
        std::lround(std::clamp(1.0 - db / kMeterFloorDb, 0.0, 1.0) * kScopeHeight));
  };
  const int rms_rows = meter_rows(level.rms_db);
  const int peak_rows = meter_rows(level.peak_db);
  if (const int meter = rms_rows * (kScopeHeight + 1) + peak_rows; meter != meter_shown_) {
    meter_shown_ = meter;
    const PixelBox box{kMeterX, kScopeY, kMeterWidth, kScopeHeight};
    FillBox(picture_, box, kScopeBackground);
    FillBox(picture_, {box.x, box.y + kScopeHeight - rms_rows, kMeterWidth, rms_rows}, kMeterBar);
    FillBox(picture_,
            {box.x, box.y + std::min(kScopeHeight - peak_rows, kScopeHeight - 1), kMeterWidth, 1},
            kMeterPeak);
    changed.push_back(box);
  }

  line(kSpectrumLabel, kLeftX, kSpectrumLabelY, kLeftColumns,
       fmt::format("spectrum {:g} Hz-{:g} kHz, last {:.1f} s", model.spectrum_axis().low_hz,
                   model.spectrum_axis().high_hz / 1000,
                   static_cast<double>(kSpectrumColumns) / kSpectraPerSecond));
  if (const PixelBox spectrum = PaintSpectrum(model.spectra()); !spectrum.empty()) {
    changed.push_back(spectrum);
  }

  line(kVoicesHeader, kRightX, kVoicesY, kRightColumns, "v FNUM BLK KON        Hz FB CON   w/s");
  for (int voice = 0; voice < opl2::kVoices; ++voice) {
    line(static_cast<LinePlace>(kFirstVoice + voice), kRightX, kVoicesY + kLine * (voice + 1),
         kRightColumns, VoiceRow(registers, activity, voice));
  }
  line(kOperatorsHeader, kRightX, kOperatorsY, kRightColumns,
       "op v  MULT KSR EGT VIB AM KSL     TL AR DR  SL RR WS");
  for (int op = 0; op < opl2::kOperators; ++op) {
    line(static_cast<LinePlace>(kFirstOperator + op), kRightX, kOperatorsY + kLine * (op + 1),
         kRightColumns, OperatorRow(registers, op));
  }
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
