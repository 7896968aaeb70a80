// The sound of a whole run as a picture: time across, frequency up on a log scale from 30 Hz to
// the Nyquist limit, the level in dB of full scale on the viridis colour map (its top
// 60 dB), with axes, tick
// labels, a colour bar, and a mark at every impact (white) and every key (orange, with its name)
// above the plot and dashed through it.
//
// The spectra are taken every 1/200 s, each of the 2048 samples before (43 ms at 48 kHz) through
// a Hann window. A long run keeps at most kMostColumns columns: when it would have more, each two
// neighbours become one, their power averaged, so memory stays flat however long it runs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/inspector/spectrum.h"
#include "host/picture/picture.h"

namespace host::inspector {

struct SpectrogramMark {
  enum class Kind { Impact, Key };
  Kind kind;
  std::uint64_t time_ns;
  std::string label;  // a key's name
};

// Where the plot lies in the picture, and where a time falls on it.
struct SpectrogramLayout {
  static constexpr int kLeft = 64;  // the plot's first column
  static constexpr int kTop = 64;   // its top row
  static constexpr int kHeight = 384;
  static constexpr int kRight = 104;  // the margin right of it: the colour bar and its labels
  static constexpr int kBottom = 48;  // below it: the time axis
  static constexpr int kLeastWidth = 640;
  static constexpr double kLowestHz = 30.0;
  // The colour map spans kRangeDb below the loudest level, rounded up to kRangeStepDb.
  static constexpr double kRangeDb = 60.0;
  static constexpr double kRangeStepDb = 6.0;

  int width = 0;              // the plot's width
  double column_seconds = 0;  // what one column of spectra spans
  double floor_db = 0;        // the colour map's ends
  double ceiling_db = 0;
  double first_seconds = 0;   // the time of the plot's left edge
  double seconds_across = 0;  // from its left edge to its right

  // The picture column of a moment of the run (fractional).
  double XOf(double seconds) const {
    return kLeft + (seconds - first_seconds) / seconds_across * width;
  }
};

class RunSpectrogram {
 public:
  static constexpr std::size_t kMostColumns = 2048;

  explicit RunSpectrogram(std::uint32_t rate_hz);

  void Hear(std::span<const std::int16_t> samples);
  void Mark(SpectrogramMark mark) { marks_.push_back(std::move(mark)); }

  SpectrogramLayout Layout() const;
  Picture Draw() const;

 private:
  void AddColumn(std::span<const float> rows_power);

  std::uint32_t rate_hz_;
  std::uint64_t heard_ = 0;  // samples since power-on
  Spectrograph spectrograph_;
  std::vector<float> columns_;     // kept columns' power, kHeight rows each, lowest first
  std::vector<double> gathering_;  // power of the analyses gathered for the next column
  std::size_t gathered_ = 0;
  std::size_t analyses_per_column_ = 1;
  std::vector<SpectrogramMark> marks_;
};

}  // namespace host::inspector
