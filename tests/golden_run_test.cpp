// Golden runs: a fixed set of headless runs whose every output is kept as a SHA-256 taken from
// a build known to be right, and beside the fingerprints, in tests/golden/RUN/, what a person can
// read of it: the final text screen, the chip at a moment (--inspect), the keys it recorded, the
// first lines of its trace, and its screenshot at a quarter of its size. Any change to what the
// program writes, what the emulated PC does with it, or how a recorder encodes it, shows here as
// a changed fingerprint, and the readable forms say what changed: the lines that differ, the
// pixels. A deliberate change of output records the new fingerprints (the failure message prints
// them) and readable forms (FMNOISE_RECORD_GOLDEN=1 writes them) and says why in its commit.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "golden_runs.h"
#include "host/picture/png_encoder.h"
#include "png_reader.h"
#include "run_binary.h"
#include "sha256.h"

namespace {

namespace fs = std::filesystem;
using testing_support::GoldenRun;
using testing_support::kGoldenRuns;
using testing_support::ReadFile;
using testing_support::RunFmnoise;
using testing_support::Sha256;
using testing_support::TestFolder;

// A file name that starts with "$/" is in the run's own folder.
constexpr std::string_view kInFolder = "$/";

// Every golden run writes these; "stdout" is the final text screen.
const std::vector<std::string> kRecordings = {
    "--trace", "$/t.trace", "--audio",      "$/a.wav",    "--vgm",         "$/v.vgm",
    "--dro",   "$/d.dro",   "--screenshot", "$/help.png", "--record-keys", "$/k.txt"};

const fs::path kReadableFolder = FMNOISE_SOURCE_DIR "/tests/golden";
constexpr std::size_t kTraceHeadLines = 200;
constexpr int kPictureShrink = 4;  // the screenshot kept at a quarter of its width and height

// What a run wrote: its folder, and its standard output.
struct Outputs {
  fs::path folder;
  std::string out;
};

// The screenshot, each kPictureShrink x kPictureShrink box of it averaged, as a PNG.
std::string SmallPicture(const fs::path& png) {
  const auto picture = testing_support::ReadPng(png);
  if (!picture) {
    return {};
  }
  host::Picture small{picture->width / kPictureShrink, picture->height / kPictureShrink, {}};
  small.rgb.resize(static_cast<std::size_t>(small.width) * small.height * 3);
  for (int y = 0; y < small.height; ++y) {
    for (int x = 0; x < small.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = 0; dy < kPictureShrink; ++dy) {
          for (int dx = 0; dx < kPictureShrink; ++dx) {
            const std::size_t at =
                (static_cast<std::size_t>(y * kPictureShrink + dy) * picture->width +
                 x * kPictureShrink + dx) *
                    3 +
                c;
            sum += picture->rgb[at];
          }
        }
        small.rgb[(static_cast<std::size_t>(y) * small.width + x) * 3 + c] =
            static_cast<std::uint8_t>(sum / (kPictureShrink * kPictureShrink));
      }
    }
  }
  return host::EncodePng(small).value_or("");
}

std::string TraceHead(const fs::path& trace) {
  const std::string text = ReadFile(trace);
  std::size_t end = 0;
  for (std::size_t line = 0; line < kTraceHeadLines && end != std::string::npos; ++line) {
    end = text.find('\n', end == 0 ? 0 : end + 1);
  }
  return end == std::string::npos ? text : text.substr(0, end + 1);
}

// The readable forms of a run, each by its file name in tests/golden/RUN/.
struct Readable {
  std::string file;
  std::function<std::string(const Outputs&)> make;
};
const std::vector<Readable> kReadables = {
    {"screen.txt", [](const Outputs& o) { return o.out; }},
    {"inspect.txt", [](const Outputs& o) { return ReadFile(o.folder / "i.txt"); }},
    {"keys.txt", [](const Outputs& o) { return ReadFile(o.folder / "k.txt"); }},
    {"trace-head.txt", [](const Outputs& o) { return TraceHead(o.folder / "t.trace"); }},
    {"picture.png", [](const Outputs& o) { return SmallPicture(o.folder / "s.png"); }},
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// The lines that differ between two texts, as a diff does (a longest common subsequence):
// "-" the expected line, "+" the one written instead, each with its line number; at most
// kShown of them.
std::string LinesThatDiffer(const std::string& expected, const std::string& actual) {
  constexpr int kShown = 12;
  const std::vector<std::string> a = Lines(expected);
  const std::vector<std::string> b = Lines(actual);
  // common[i][j]: the longest common subsequence of a[i..] and b[j..].
  std::vector<std::vector<int>> common(a.size() + 1, std::vector<int>(b.size() + 1, 0));
  for (std::size_t i = a.size(); i-- > 0;) {
    for (std::size_t j = b.size(); j-- > 0;) {
      common[i][j] =
          a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    }
  }
  std::string shown;
  int count = 0;
  const auto show = [&](char sign, std::size_t number, const std::string& line) {
    if (count++ < kShown) {
      shown += fmt::format("    {} {:4}: {}\n", sign, number + 1, line);
    }
  };
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() || j < b.size()) {
    if (i < a.size() && j < b.size() && a[i] == b[j]) {
      ++i;
      ++j;
    } else if (j == b.size() || (i < a.size() && common[i + 1][j] >= common[i][j + 1])) {
      show('-', i, a[i]);
      ++i;
    } else {
      show('+', j, b[j]);
      ++j;
    }
  }
  if (count > kShown) {
    shown += fmt::format("    ... and {} more\n", count - kShown);
  }
  return shown;
}

// How two pictures differ: their sizes, or how many pixels, in which box, and the first.
std::string PixelsThatDiffer(const std::string& expected, const std::string& actual,
                             const fs::path& folder) {
  std::ofstream(folder / "expected.png", std::ios::binary) << expected;
  std::ofstream(folder / "actual.png", std::ios::binary) << actual;
  const auto a = testing_support::ReadPng(folder / "expected.png");
  const auto b = testing_support::ReadPng(folder / "actual.png");
  if (!a || !b || a->width != b->width || a->height != b->height) {
    return fmt::format("    {} against {}\n",
                       a ? fmt::format("{}x{}", a->width, a->height) : "none",
                       b ? fmt::format("{}x{}", b->width, b->height) : "none");
  }
  int count = 0;
  int left = a->width, top = a->height, right = -1, bottom = -1;
  std::string first;
  for (int y = 0; y < a->height; ++y) {
    for (int x = 0; x < a->width; ++x) {
      const auto was = testing_support::PixelAt(*a, x, y);
      const auto is = testing_support::PixelAt(*b, x, y);
      if (was == is) {
        continue;
      }
      if (count++ == 0) {
        first = fmt::format("({},{}) was ({},{},{}), is ({},{},{})", x, y, was.r, was.g, was.b,
                            is.r, is.g, is.b);
      }
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  return fmt::format("    {} of {}x{} pixels differ, in ({},{})-({},{}); first {}\n", count,
                     a->width, a->height, left, top, right, bottom, first);
}

// What of a run's readable forms differs from those recorded, readably; "" when none does.
std::string WhatChanged(const GoldenRun& golden, const Outputs& outputs) {
  std::string changed;
  for (const Readable& readable : kReadables) {
    const fs::path recorded = kReadableFolder / golden.name / readable.file;
    const std::string expected = ReadFile(recorded);
    const std::string actual = readable.make(outputs);
    if (actual == expected) {
      continue;
    }
    changed += fmt::format("  {}:\n", readable.file);
    changed += readable.file.ends_with(".png") ? PixelsThatDiffer(expected, actual, outputs.folder)
                                               : LinesThatDiffer(expected, actual);
  }
  return changed;
}

Outputs RunGolden(const GoldenRun& golden, const std::vector<std::string>& more = {}) {
  // The recordings' tags carry the day they were made: one fixed day here.
  ::setenv("SOURCE_DATE_EPOCH", "0", 1);
  const fs::path folder = TestFolder("golden-" + golden.name);
  std::vector<std::string> args = {"--headless"};
  args.insert(args.end(), golden.args.begin(), golden.args.end());
  args.insert(args.end(), kRecordings.begin(), kRecordings.end());
  args.insert(args.end(), more.begin(), more.end());
  for (std::string& arg : args) {
    if (arg.starts_with(kInFolder)) {
      arg = (folder / arg.substr(kInFolder.size())).string();
    }
  }
  const auto run = RunFmnoise(args, folder);
  EXPECT_EQ(run.status, 0) << run.err;
  return {folder, run.out};
}

class Golden : public ::testing::TestWithParam<GoldenRun> {};

TEST_P(Golden, EveryOutputIsByteIdenticalToTheRecordedOne) {
  const GoldenRun& golden = GetParam();
  const Outputs outputs = RunGolden(golden);
  std::map<std::string, std::string> actual = {{"stdout", Sha256(outputs.out)}};
  for (const auto& entry : fs::directory_iterator(outputs.folder)) {
    actual[entry.path().filename().string()] = Sha256(ReadFile(entry.path()));
  }
  if (std::getenv("FMNOISE_RECORD_GOLDEN") != nullptr) {
    fs::create_directories(kReadableFolder / golden.name);
    for (const Readable& readable : kReadables) {
      std::ofstream(kReadableFolder / golden.name / readable.file, std::ios::binary)
          << readable.make(outputs);
    }
  }
  const std::string changed = WhatChanged(golden, outputs);
  EXPECT_EQ(changed, "") << "what changed:\n" << changed;
  std::string table;
  for (const auto& [file, sha] : actual) {
    table += "  {\"" + file + "\", \"" + sha + "\"},\n";
  }
  EXPECT_EQ(actual, golden.sha256) << "the fingerprints of this build:\n" << table;
  if (!HasFailure()) {
    fs::remove_all(outputs.folder);
  }
}

INSTANTIATE_TEST_SUITE_P(Recorded, Golden, ::testing::ValuesIn(kGoldenRuns),
                         [](const auto& info) { return info.param.name; });

// A golden run broken on purpose, its PC run half as fast again: the report shows the lines of
// the trace, the inspection and the recorded keys that moved and the pixels of the picture, and
// nothing of the text screen, which stays.
TEST(GoldenReport, ARunBrokenOnPurposeSaysReadablyWhatChanged) {
  const Outputs outputs = RunGolden(kGoldenRuns[0], {"--speed", "1.5"});
  const std::string changed = WhatChanged(kGoldenRuns[0], outputs);
  EXPECT_EQ(changed.find("screen.txt"), std::string::npos) << changed;
  for (const std::string_view part : {"inspect.txt:\n", "keys.txt:\n", "trace-head.txt:\n",
                                      "picture.png:\n", "pixels differ, in (", "... and "}) {
    EXPECT_NE(changed.find(part), std::string::npos) << part << " in:\n" << changed;
  }
  // A moved line is shown as it was and as it is, by its number.
  EXPECT_NE(changed.find("    -    6: 1000 out 03C9 00\n"), std::string::npos) << changed;
  EXPECT_NE(changed.find("    +    1: p742:K\n"), std::string::npos) << changed;
  fs::remove_all(outputs.folder);
}

}  // namespace
