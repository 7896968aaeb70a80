#include "host/inspector/run_spectrogram.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "host/inspector/colour_map.h"
#include "host/inspector/drawing.h"
#include "host/inspector/sound_window.h"

namespace host::inspector {
namespace {

constexpr std::size_t kFftSize = 2048;
constexpr std::uint32_t kAnalysesPerSecond = 200;
constexpr int kRows = SpectrogramLayout::kHeight;

constexpr Rgb kBackground{0x10, 0x10, 0x18};
constexpr Rgb kAxis{0xC0, 0xC0, 0xC0};
constexpr Rgb kImpactMark{0xFF, 0xFF, 0xFF};
constexpr Rgb kKeyMark{0xFF, 0x8C, 0x00};
constexpr int kTickLength = 4;
constexpr int kColourBarWidth = 16;
constexpr int kColourBarGap = 12;
constexpr double kColourBarStepDb = 12;  // a label every 12 dB
constexpr int kMarkTick = 4;
constexpr int kGlyphGap = 8;  // between two key names on one line
constexpr int kDashOn = 4;    // a mark's dashed line through the plot: 4 on, 4 off
constexpr std::array<double, 12> kFrequencyTicks = {50,   100,   200,   500,   1000,   2000,
                                                    5000, 10000, 20000, 50000, 100000, 200000};
// Time ticks every so many seconds, the first of these that gives at most kMostTimeTicks.
constexpr std::array<double, 10> kTimeSteps = {0.1, 0.2, 0.5, 1, 2, 5, 10, 30, 60, 300};
constexpr int kMostTimeTicks = 16;

std::string FrequencyLabel(double hz) {
  return hz >= 1000 ? fmt::format("{}k", hz / 1000) : fmt::format("{}", hz);
}

}  // namespace

RunSpectrogram::RunSpectrogram(std::uint32_t rate_hz)
    : rate_hz_(rate_hz),
      spectrograph_(kFftSize, rate_hz / kAnalysesPerSecond, rate_hz,
                    {SpectrogramLayout::kLowestHz, rate_hz / 2.0, kRows}),
      gathering_(kRows) {}

void RunSpectrogram::Hear(std::span<const std::int16_t> samples) {
  heard_ += samples.size();
  spectrograph_.Hear(samples, [this](std::span<const float> rows_power) { AddColumn(rows_power); });
}

void RunSpectrogram::AddColumn(std::span<const float> rows_power) {
  for (int row = 0; row < kRows; ++row) {
    gathering_[row] += rows_power[row];
  }
  if (++gathered_ < analyses_per_column_) {
    return;
  }
  for (int row = 0; row < kRows; ++row) {
    columns_.push_back(static_cast<float>(gathering_[row] / static_cast<double>(gathered_)));
  }
  std::fill(gathering_.begin(), gathering_.end(), 0.0);
  gathered_ = 0;
  if (columns_.size() / kRows <= kMostColumns) {
    return;
  }
  // Too many: every two neighbours become one, and from now on each column gathers twice as many.
  const std::size_t pairs = columns_.size() / kRows / 2;
  for (std::size_t pair = 0; pair < pairs; ++pair) {
    for (int row = 0; row < kRows; ++row) {
      columns_[pair * kRows + row] =
          (columns_[2 * pair * kRows + row] + columns_[(2 * pair + 1) * kRows + row]) / 2;
    }
  }
  columns_.resize(pairs * kRows);
  analyses_per_column_ *= 2;
}

SpectrogramLayout RunSpectrogram::Layout() const {
  const double hop_seconds = static_cast<double>(spectrograph_.hop()) / rate_hz_;
  SpectrogramLayout layout;
  layout.column_seconds = static_cast<double>(analyses_per_column_) * hop_seconds;
  // Analysis k (from 1) looks at the fft_size samples before k hops: its middle is half a
  // window earlier. Column c gathers analyses c * n + 1 .. (c + 1) * n.
  layout.first_seconds =
      hop_seconds - static_cast<double>(kFftSize) / 2 / rate_hz_ - hop_seconds / 2;
  // To the end of the sound: the last stretch, shorter than half a window, has no spectrum.
  layout.seconds_across = std::max(static_cast<double>(heard_) / rate_hz_ - layout.first_seconds,
                                   layout.column_seconds);
  layout.width =
      std::max(static_cast<int>(std::ceil(layout.seconds_across / layout.column_seconds)),
               SpectrogramLayout::kLeastWidth);
  const float loudest = columns_.empty()
                            ? static_cast<float>(kSilenceDb)
                            : PowerDb(*std::max_element(columns_.begin(), columns_.end()));
  layout.ceiling_db = std::min(
      0.0, std::ceil(loudest / SpectrogramLayout::kRangeStepDb) * SpectrogramLayout::kRangeStepDb);
  layout.floor_db = layout.ceiling_db - SpectrogramLayout::kRangeDb;
  return layout;
}

Picture RunSpectrogram::Draw() const {
  const SpectrogramLayout layout = Layout();
  const std::size_t columns = columns_.size() / kRows;
  const int width = SpectrogramLayout::kLeft + layout.width + SpectrogramLayout::kRight;
  const int height =
      SpectrogramLayout::kTop + SpectrogramLayout::kHeight + SpectrogramLayout::kBottom;
  Picture picture = BlankPicture(width, height, kBackground);
  const int left = SpectrogramLayout::kLeft;
  const int top = SpectrogramLayout::kTop;
  const int bottom = top + SpectrogramLayout::kHeight;
  const auto level_colour = [&layout](double db) {
    return Viridis((db - layout.floor_db) / (layout.ceiling_db - layout.floor_db));
  };

  // The plot.
  for (int x = 0; x < layout.width; ++x) {
    const double seconds = (x + 0.5) / layout.width * layout.seconds_across;
    const auto column = static_cast<std::size_t>(seconds / layout.column_seconds);
    for (int row = 0; row < kRows; ++row) {
      PutPixel(picture, left + x, bottom - 1 - row,
               level_colour(column < columns ? PowerDb(columns_[column * kRows + row])
                                             : layout.floor_db));
    }
  }

  // The frequency axis.
  const LogFrequencyAxis& axis = spectrograph_.analyser().axis();
  FillBox(picture, {left - 1, top, 1, SpectrogramLayout::kHeight}, kAxis);
  DrawText(picture, left - 1 - TextWidth("Hz") - kTickLength, top - kTextHeight - 4, "Hz", kAxis);
  for (const double hz : kFrequencyTicks) {
    if (hz >= axis.high_hz) {
      break;
    }
    const int y = bottom - 1 - static_cast<int>(std::lround(axis.RowOf(hz)));
    FillBox(picture, {left - 1 - kTickLength, y, kTickLength, 1}, kAxis);
    const std::string label = FrequencyLabel(hz);
    DrawText(picture, left - 2 - kTickLength - TextWidth(label), y - kTextHeight / 2, label, kAxis);
  }

  // The time axis.
  FillBox(picture, {left - 1, bottom, layout.width + 1, 1}, kAxis);
  const double last_seconds = layout.first_seconds + layout.seconds_across;
  double step = kTimeSteps.back();
  for (const double candidate : kTimeSteps) {
    if (layout.seconds_across / candidate <= kMostTimeTicks) {
      step = candidate;
      break;
    }
  }
  for (double t = std::ceil(std::max(layout.first_seconds, 0.0) / step) * step; t <= last_seconds;
       t += step) {
    const int x = static_cast<int>(std::lround(layout.XOf(t)));
    FillBox(picture, {x, bottom + 1, 1, kTickLength}, kAxis);
    const std::string label = fmt::format("{:g}s", std::round(t * 10) / 10);
    DrawText(picture, x - TextWidth(label) / 2, bottom + 2 + kTickLength, label, kAxis);
  }
  DrawText(picture, left, bottom + 2 + kTickLength + kTextHeight + 4,
           fmt::format("time; spectra of {} samples at {} Hz, marks: impact (white), key (orange)",
                       kFftSize, rate_hz_),
           kAxis);
  DrawText(picture, left, 4, fmt::format("fmnoise: the sound of the run, {:.1f} s", last_seconds),
           kAxis);

  // The colour bar.
  const int bar_left = left + layout.width + kColourBarGap;
  for (int y = 0; y < SpectrogramLayout::kHeight; ++y) {
    const double t = 1.0 - static_cast<double>(y) / (SpectrogramLayout::kHeight - 1);
    const double db = layout.floor_db + t * (layout.ceiling_db - layout.floor_db);
    FillBox(picture, {bar_left, top + y, kColourBarWidth, 1}, level_colour(db));
  }
  DrawText(picture, bar_left, top - kTextHeight - 4, "dBFS", kAxis);
  for (double db = layout.ceiling_db; db >= layout.floor_db; db -= kColourBarStepDb) {
    const int y = top + static_cast<int>(std::lround((layout.ceiling_db - db) /
                                                     (layout.ceiling_db - layout.floor_db) *
                                                     (SpectrogramLayout::kHeight - 1)));
    FillBox(picture, {bar_left + kColourBarWidth, y, kTickLength, 1}, kAxis);
    DrawText(picture, bar_left + kColourBarWidth + kTickLength + 2, y - kTextHeight / 2,
             fmt::format("{:g}", db), kAxis);
  }

  // The marks: a tick above the plot, keys' above impacts' with the key's name (on the lower of
  // two lines where it has room, inside the plot's span), and a dashed line through the plot.
  std::array<int, 2> label_line_ends = {0, 0};
  for (const SpectrogramMark& mark : marks_) {
    const double seconds = static_cast<double>(mark.time_ns) / 1e9;
    const int x =
        std::min(static_cast<int>(std::lround(layout.XOf(seconds))), left + layout.width - 1);
    if (x < left) {
      continue;
    }
    const bool impact = mark.kind == SpectrogramMark::Kind::Impact;
    const Rgb colour = impact ? kImpactMark : kKeyMark;
    for (int y = top; y < bottom; ++y) {
      if ((y - top) / kDashOn % 2 == (impact ? 0 : 1)) {
        PutPixel(picture, x, y, colour);
      }
    }
    const int tick_top = top - kMarkTick * (impact ? 1 : 2);
    FillBox(picture, {x, tick_top, 1, kMarkTick}, colour);
    if (!impact) {
      const int label_x = std::clamp(x - TextWidth(mark.label) / 2, left,
                                     left + layout.width - TextWidth(mark.label));
      const std::size_t line = label_x < label_line_ends[0] ? 1 : 0;
      DrawText(picture, label_x, tick_top - kTextHeight * static_cast<int>(line + 1), mark.label,
               colour);
      label_line_ends[line] = label_x + TextWidth(mark.label) + kGlyphGap;
    }
  }
  return picture;
}

}  // namespace host::inspector
