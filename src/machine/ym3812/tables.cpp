#include "machine/ym3812/tables.h"

#include <cmath>
#include <numbers>

namespace machine::ym3812 {
namespace {

constexpr int kRomEntries = 256;
constexpr double kRomUnitsPerHalving = 256;
constexpr double kMantissaOne = 1024;  // the exponent ROM's 1.0: its implied top bit

// Through the natural logarithm and power, which the page's module links already for the
// resampler (the tables' header says why any correctly rounded ones give the same integers).
std::array<std::uint16_t, kRomEntries> LogSineRom() {
  std::array<std::uint16_t, kRomEntries> rom{};
  for (int i = 0; i < kRomEntries; ++i) {
    const double angle = (i + 0.5) * std::numbers::pi / (2 * kRomEntries);
    rom[i] = static_cast<std::uint16_t>(
        std::lround(-std::log(std::sin(angle)) / std::numbers::ln2 * kRomUnitsPerHalving));
  }
  return rom;
}

std::array<std::uint16_t, kRomEntries> ExponentRom() {
  std::array<std::uint16_t, kRomEntries> rom{};
  for (int i = 0; i < kRomEntries; ++i) {
    const double power = std::exp(i / kRomUnitsPerHalving * std::numbers::ln2);
    rom[i] = static_cast<std::uint16_t>(std::lround(power * kMantissaOne) - kMantissaOne);
  }
  return rom;
}

WaveTables MakeWaves() {
  const std::array<std::uint16_t, kRomEntries> log_sine = LogSineRom();
  const std::array<std::uint16_t, kRomEntries> exponent = ExponentRom();
  WaveTables tables{};
  // The phase's bit 9 picks the half period, bit 8 the quarter; within a quarter the ROM is
  // read forwards in the first and backwards in the second.
  for (int phase = 0; phase < kPhaseSteps; ++phase) {
    const bool second_half = (phase & 0x200) != 0;
    const bool falling_quarter = (phase & 0x100) != 0;
    const auto sine =
        static_cast<std::int16_t>(log_sine[falling_quarter ? (phase & 0xFF) ^ 0xFF : phase & 0xFF]);
    tables.wave[0][phase] = second_half ? static_cast<std::int16_t>(sine | kNegative) : sine;
    tables.wave[1][phase] = second_half ? kSilence : sine;
    tables.wave[2][phase] = sine;
    // The pulse: each half period's rising quarter, then silence.
    tables.wave[3][phase] =
        falling_quarter ? kSilence : static_cast<std::int16_t>(log_sine[phase & 0xFF]);
  }
  for (int total = 0; total < kAttenuations; ++total) {
    const int mantissa = (exponent[(total & 0xFF) ^ 0xFF] + static_cast<int>(kMantissaOne)) * 2;
    tables.magnitude[total] = static_cast<std::int16_t>(mantissa >> (total >> 8));
  }
  return tables;
}

}  // namespace

const WaveTables& Waves() {
  static const WaveTables tables = MakeWaves();
  return tables;
}

}  // namespace machine::ym3812
