// The spectrogram of a run: levels where the sound was, marks where impacts and keys were.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "host/inspector/colour_map.h"
#include "host/inspector/run_spectrogram.h"
#include "png_reader.h"
#include "run_binary.h"
#include "trace_reader.h"

namespace {

using host::inspector::RunSpectrogram;
using host::inspector::SpectrogramLayout;
using host::inspector::SpectrogramMark;
using testing_support::Colour;
using testing_support::PixelAt;

constexpr std::uint32_t kRate = 48'000;
constexpr int kBottom = SpectrogramLayout::kTop + SpectrogramLayout::kHeight;
constexpr Colour kImpactColour{255, 255, 255};
constexpr Colour kKeyColour{255, 140, 0};

std::vector<std::int16_t> Tone(double hz, double seconds, double amplitude) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<std::int16_t>(
        std::lround(amplitude * 32767 * std::sin(2 * std::numbers::pi * hz * i / kRate)));
  }
  return samples;
}

// A pixel's lightness, which viridis raises evenly from its low end to its high end.
int Lightness(const Colour& c) {
  return 2 * c.r + 7 * c.g + c.b;
}

double MeanLightness(const host::Picture& picture, int from_x, int to_x) {
  double sum = 0;
  int count = 0;
  for (int x = from_x; x < to_x; ++x) {
    for (int y = SpectrogramLayout::kTop; y < kBottom; ++y) {
      sum += Lightness(PixelAt(picture, x, y));
      ++count;
    }
  }
  return sum / count;
}

// The picture columns whose pixel at row y has the colour.
std::vector<int> ColumnsWith(const host::Picture& picture, int y, const Colour& colour) {
  std::vector<int> columns;
  for (int x = 0; x < picture.width; ++x) {
    if (PixelAt(picture, x, y) == colour) {
      columns.push_back(x);
    }
  }
  return columns;
}

TEST(Spectrogram, ATonesLevelShowsAtItsFrequencyAndTimeAndMarksWhereTheyHappened) {
  // Long enough that neighbouring columns are merged: memory stays flat.
  for (const double silence_s : {1.0, 12.0}) {
    RunSpectrogram spectrogram(kRate);
    spectrogram.Hear(std::vector<std::int16_t>(static_cast<std::size_t>(silence_s * kRate)));
    spectrogram.Hear(Tone(1000, 1.0, 0.5));
    spectrogram.Hear(std::vector<std::int16_t>(kRate));
    spectrogram.Mark(
        {SpectrogramMark::Kind::Impact, static_cast<std::uint64_t>(silence_s * 1e9), ""});
    spectrogram.Mark(
        {SpectrogramMark::Kind::Key, static_cast<std::uint64_t>((silence_s + 0.5) * 1e9), "K"});
    const SpectrogramLayout layout = spectrogram.Layout();
    EXPECT_LE(layout.width, static_cast<int>(RunSpectrogram::kMostColumns));
    // A sine of half of full scale: -6 dB, the top of the colour map.
    EXPECT_EQ(layout.ceiling_db, -6.0);
    const host::Picture picture = spectrogram.Draw();
    const double row = host::inspector::LogFrequencyAxis{SpectrogramLayout::kLowestHz, kRate / 2.0,
                                                         SpectrogramLayout::kHeight}
                           .RowOf(1000);
    const int y = kBottom - 1 - static_cast<int>(std::lround(row));
    const int tone_x = static_cast<int>(layout.XOf(silence_s + 0.25));
    const Colour top = [] {
      const auto c = host::inspector::Viridis(1.0);
      return Colour{c.red, c.green, c.blue};
    }();
    EXPECT_GT(Lightness(PixelAt(picture, tone_x, y)), Lightness(top) * 0.95) << silence_s;
    const Colour bottom = [] {
      const auto c = host::inspector::Viridis(0.0);
      return Colour{c.red, c.green, c.blue};
    }();
    EXPECT_EQ(PixelAt(picture, static_cast<int>(layout.XOf(silence_s - 0.5)), y), bottom);
    EXPECT_EQ(PixelAt(picture, static_cast<int>(layout.XOf(silence_s + 1.5)), y), bottom);
    // Far from its frequency the tone is faint (a Hann window's side lobes fall fast).
    EXPECT_EQ(PixelAt(picture, tone_x, SpectrogramLayout::kTop + 2), bottom);
    // The marks: a white tick for the impact, an orange one above for the key.
    const std::vector<int> impacts =
        ColumnsWith(picture, SpectrogramLayout::kTop - 2, kImpactColour);
    ASSERT_EQ(impacts.size(), 1u);
    EXPECT_NEAR(impacts[0], layout.XOf(silence_s), 1.0);
    const std::vector<int> keys = ColumnsWith(picture, SpectrogramLayout::kTop - 6, kKeyColour);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_NEAR(keys[0], layout.XOf(silence_s + 0.5), 1.0);
  }
}

// A run with keys at known times: the marks stand where the trace says the impacts and keys
// were, and after each keyed impact the noise is louder than just before it.
TEST(Spectrogram, TheRunsImpactsStandOutWhereTheyHappened) {
  const auto folder = testing_support::TestFolder("spectrogram");
  const auto png = folder / "run.png";
  const auto trace = folder / "run.trace";
  const auto run =
      testing_support::RunFmnoise({"--headless", "--seconds", "4", "--keys", "1s:K,2.5s:K",
                                   "--spectrogram", png.string(), "--trace", trace.string()},
                                  folder);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto picture = testing_support::ReadPng(png);
  ASSERT_TRUE(picture);

  std::vector<double> impacts;
  std::vector<double> keys;
  int selected = 0;
  bool keyed = false;
  for (const auto& e : testing_support::ParseTrace(testing_support::ReadFile(trace))) {
    if (e.text.starts_with("out 0388 ")) {
      selected = std::stoi(e.text.substr(9), nullptr, 16);
    } else if (e.text.starts_with("out 0389 ") && selected == 0xB0) {
      const bool now = (std::stoi(e.text.substr(9), nullptr, 16) & 0x20) != 0;
      if (now && !keyed) {
        impacts.push_back(static_cast<double>(e.time_ns) / 1e9);
      }
      keyed = now;
    } else if (e.text.starts_with("key ")) {  // the final wait's Enter is the run's own
      keys.push_back(static_cast<double>(e.time_ns) / 1e9);
    }
  }
  ASSERT_EQ(keys.size(), 3u);  // K, K, Esc
  // The time axis, from the first and the last key's marks.
  const std::vector<int> key_marks = ColumnsWith(*picture, SpectrogramLayout::kTop - 6, kKeyColour);
  ASSERT_EQ(key_marks.size(), keys.size());
  const double per_second = (key_marks.back() - key_marks.front()) / (keys.back() - keys.front());
  const auto x_of = [&](double t) { return key_marks.front() + (t - keys.front()) * per_second; };
  EXPECT_NEAR(key_marks[1], x_of(keys[1]), 1.0);

  const std::vector<int> impact_marks =
      ColumnsWith(*picture, SpectrogramLayout::kTop - 2, kImpactColour);
  for (const double t : impacts) {
    const bool marked = std::any_of(impact_marks.begin(), impact_marks.end(),
                                    [&](int x) { return std::abs(x - x_of(t)) <= 1.0; });
    EXPECT_TRUE(marked) << "the impact at " << t << " s";
  }
  for (const double key : {1.0, 2.5}) {
    const auto impact = std::find_if(impacts.begin(), impacts.end(),
                                     [&](double t) { return t >= key && t < key + 0.05; });
    ASSERT_NE(impact, impacts.end()) << key;
    const int x = static_cast<int>(std::lround(x_of(*impact)));
    const int span = static_cast<int>(0.15 * per_second);
    const double before = MeanLightness(*picture, x - span, x - 4);
    const double after = MeanLightness(*picture, x + 4, x + span);
    EXPECT_GT(after, before * 1.05) << "the impact at " << *impact << " s";
  }
  std::filesystem::remove_all(folder);
}

// Only keys that were typed or scripted are marked: the Enter with which a headless run answers
// its final wait when the script has no key left is neither; a scripted key that answers it is.
TEST(Spectrogram, MarksTheKeysOfTheScriptNotTheRunsOwnAnswer) {
  const auto folder = testing_support::TestFolder("spectrogram-keys");
  const std::pair<const char*, std::size_t> cases[] = {
      {"1s:K", 2},           // K, and the Esc of --seconds
      {"1s:K,3s:Enter", 3},  // and the Enter that the script types into the final wait
  };
  for (const auto& [keys, marks] : cases) {
    const auto png = folder / "run.png";
    const auto run = testing_support::RunFmnoise(
        {"--headless", "--seconds", "2", "--keys", keys, "--spectrogram", png.string()}, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto picture = testing_support::ReadPng(png);
    ASSERT_TRUE(picture);
    EXPECT_EQ(ColumnsWith(*picture, SpectrogramLayout::kTop - 6, kKeyColour).size(), marks) << keys;
    std::filesystem::remove(png);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
