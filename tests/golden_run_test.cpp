// Golden runs: a fixed set of headless runs whose every output is kept as a SHA-256 taken from
// a build known to be right. Any change to what the program writes, what the emulated PC does
// with it, or how a recorder encodes it, shows here as a changed fingerprint. A deliberate
// change of output records the new fingerprints (the failure message prints them) and says why
// in its commit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "golden_runs.h"
#include "run_binary.h"
#include "sha256.h"

namespace {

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

class Golden : public ::testing::TestWithParam<GoldenRun> {};

TEST_P(Golden, EveryOutputIsByteIdenticalToTheRecordedOne) {
  const GoldenRun& golden = GetParam();
  // The recordings' tags carry the day they were made: one fixed day here.
  ::setenv("SOURCE_DATE_EPOCH", "0", 1);
  const std::filesystem::path folder = TestFolder("golden-" + golden.name);
  std::vector<std::string> args = {"--headless"};
  args.insert(args.end(), golden.args.begin(), golden.args.end());
  args.insert(args.end(), kRecordings.begin(), kRecordings.end());
  for (std::string& arg : args) {
    if (arg.starts_with(kInFolder)) {
      arg = (folder / arg.substr(kInFolder.size())).string();
    }
  }
  const auto run = RunFmnoise(args, folder);
  ASSERT_EQ(run.status, 0) << run.err;

  std::map<std::string, std::string> actual = {{"stdout", Sha256(run.out)}};
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    actual[entry.path().filename().string()] = Sha256(ReadFile(entry.path()));
  }
  std::string table;
  for (const auto& [file, sha] : actual) {
    table += "  {\"" + file + "\", \"" + sha + "\"},\n";
  }
  EXPECT_EQ(actual, golden.sha256) << "the fingerprints of this build:\n" << table;
  std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Recorded, Golden, ::testing::ValuesIn(kGoldenRuns),
                         [](const auto& info) { return info.param.name; });

}  // namespace
