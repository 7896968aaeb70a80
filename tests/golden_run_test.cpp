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

#include "host/picture/png_encoder.h"
#include "png_reader.h"
#include "run_binary.h"
#include "sha256.h"

namespace {

namespace fs = std::filesystem;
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

struct GoldenRun {
  std::string name;
  // With a "--screenshot $/s.png@WHEN" and an "--inspect $/i.txt@WHEN" of its own moment.
  std::vector<std::string> args;
  std::map<std::string, std::string> sha256;  // file name (or "stdout") -> fingerprint
};

void PrintTo(const GoldenRun& run, std::ostream* out) {
  *out << run.name;
}

const GoldenRun kGoldenRuns[] = {
    {"NukedWithEveryKindOfKey",
     {"--seconds", "6", "--keys", "1s:K,2s:P,2.5s:k,3s:Enter,p2000:P,p2100:Up", "--screenshot",
      "$/s.png@1.2s", "--inspect", "$/i.txt@1.2s"},
     {
         {"a.wav", "3b23bbcf08af05578f0022541194ba136fdd856deaf23a834611ac9d6f20fe23"},
         {"d.dro", "b7bdf33c46de555a1fe2e17e9bded1ac5a67e467eb332d1056121cf1f5c5e576"},
         {"help.png", "70722710737e5c46bd06ffb980ac0ed756afff89368bec5bce1a3682ddae40b0"},
         {"i.txt", "34e0ea731a787021210fa760dfca2952e3d7a71221b9d6cb517553b4045d623e"},
         {"k.txt", "a145a1d2986161772f8c745b55a749e9a97d0182a59d377c658c362f335b6d64"},
         {"s.png", "ff7ea4fe457583db4fe1a446840a41c7a521ecc18284f75e63364c502c6d5c23"},
         {"stdout", "addbdca003fe0a8e783ecf359e05fbf3a62c63115668a521d4e90c4ef20e5eb7"},
         {"t.trace", "fa94bb64b0c084ea6ee75616c3febfe52c5840e312c73f39d7ab637e3e7f9bdf"},
         {"v.vgm", "25e092c35f05b70916c2d6003db3e5f19cd6590599388f73185c3f1426add952"},
     }},
    {"MameFasterAtAnotherRateAndScale",
     {"--opl", "mame", "--speed", "2.5", "--passes", "1500", "--rate", "44100", "--scale", "2",
      "--keys", "p10:K,p700:k", "--screenshot", "$/s.png@p300", "--inspect", "$/i.txt@p300"},
     {
         {"a.wav", "617454f9e4fa61a51aec32d339105c0c0753b109b437a3b62085c15729caa4dc"},
         {"d.dro", "19e0a5bfe7d9cf327429064f12d101280fcbe0eff5f89f07a7f32dfdd9e6087f"},
         {"help.png", "963bd6724c435b90f3ad37e15784e8041569d635f35f1f7d6c52ece5075cd838"},
         {"i.txt", "3f147056160aff5cfce0c074f79b63d3e74465752f062e4d103d573f9a14a745"},
         {"k.txt", "c3c03d1b3a6bbebea17194dfe57982eff4e974d2bd74532e7775448a99d277c2"},
         {"s.png", "e2a6dc1694900f86a80915b1901c07f33e182d43dc93474382d1cda0cd535ca7"},
         {"stdout", "addbdca003fe0a8e783ecf359e05fbf3a62c63115668a521d4e90c4ef20e5eb7"},
         {"t.trace", "8aaec56a0e0776430fc4aff095d51306d569ceb15dc994edd2d35e2294333e6b"},
         {"v.vgm", "b8269bc4a8fcc88f64d266162638593b168fd0c219206ae708ec2b64549860de"},
     }},
    {"WoodyWaitingForATimedKey",
     {"--opl", "woody", "--rate", "22050", "--keys", "p50:Esc,3.5s:Space", "--screenshot",
      "$/s.png@3.3s", "--inspect", "$/i.txt@3.3s"},
     {
         {"a.wav", "6b71cd19ff8dbcda43be12205847bcda84be7ba7806c46529cf63b3b84782b1c"},
         {"d.dro", "5a80c7b57149d1b38bd5b5af2b704993b00a33be91d6b86ff42331a43e2442ae"},
         {"help.png", "821adfa5e170c85af940cdb42ec1c4bb1950806142c25bae206c4803636a79d1"},
         {"i.txt", "36e931b0f5a6b695ab2c7a51d461dbe901f0bbfaca723be012b62798f1befb87"},
         {"k.txt", "3cc7bc83efb179e3721f6e0900e2a153a64174995a23ef54efdbd3436aceddfd"},
         {"s.png", "70722710737e5c46bd06ffb980ac0ed756afff89368bec5bce1a3682ddae40b0"},
         {"stdout", "addbdca003fe0a8e783ecf359e05fbf3a62c63115668a521d4e90c4ef20e5eb7"},
         {"t.trace", "053b038607b5b456e0cc91bfadc4d912b8537f0f13e6653b4859a59fc2c7a978"},
         {"v.vgm", "104fe7aa0eba62ddaa8c81b0dd9223f3146a622690c6bea2838a5e4abf9b50ec"},
     }},
};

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
