// Golden runs: a fixed set of headless runs whose every output is kept as a SHA-256 taken from
// a build known to be right. Any change to what the program writes, what the emulated PC does
// with it, or how a recorder encodes it, shows here as a changed fingerprint. A deliberate
// change of output records the new fingerprints (the failure message prints them) and says why
// in its commit.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "run_binary.h"
#include "sha256.h"

namespace {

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
  std::vector<std::string> args;  // with a "--screenshot $/s.png@WHEN" of its own moment
  std::map<std::string, std::string> sha256;  // file name (or "stdout") -> fingerprint
};

void PrintTo(const GoldenRun& run, std::ostream* out) {
  *out << run.name;
}

const GoldenRun kGoldenRuns[] = {
    {"NukedWithEveryKindOfKey",
     {"--seconds", "6", "--keys", "1s:K,2s:P,2.5s:k,3s:Enter,p2000:P,p2100:Up", "--screenshot",
      "$/s.png@1.2s"},
     {
         {"a.wav", "ebe2d9cb47ff805ec5d16af180584e86a88bf45f88ee09f37b1794ad979feb35"},
         {"d.dro", "b7bdf33c46de555a1fe2e17e9bded1ac5a67e467eb332d1056121cf1f5c5e576"},
         {"help.png", "70722710737e5c46bd06ffb980ac0ed756afff89368bec5bce1a3682ddae40b0"},
         {"k.txt", "a145a1d2986161772f8c745b55a749e9a97d0182a59d377c658c362f335b6d64"},
         {"s.png", "ff7ea4fe457583db4fe1a446840a41c7a521ecc18284f75e63364c502c6d5c23"},
         {"stdout", "addbdca003fe0a8e783ecf359e05fbf3a62c63115668a521d4e90c4ef20e5eb7"},
         {"t.trace", "fa94bb64b0c084ea6ee75616c3febfe52c5840e312c73f39d7ab637e3e7f9bdf"},
         {"v.vgm", "32b2628ed95b40973f0cc7857ee0a6f9b0b8458a31bc2f84b75a5362207fcd85"},
     }},
    {"MameFasterAtAnotherRateAndScale",
     {"--opl", "mame", "--speed", "2.5", "--passes", "1500", "--rate", "44100", "--scale", "2",
      "--keys", "p10:K,p700:k", "--screenshot", "$/s.png@p300"},
     {
         {"a.wav", "bca25842f701452e1bca4d029f8b01fb53646b0d07640458d08dde86e718e43c"},
         {"d.dro", "19e0a5bfe7d9cf327429064f12d101280fcbe0eff5f89f07a7f32dfdd9e6087f"},
         {"help.png", "963bd6724c435b90f3ad37e15784e8041569d635f35f1f7d6c52ece5075cd838"},
         {"k.txt", "c3c03d1b3a6bbebea17194dfe57982eff4e974d2bd74532e7775448a99d277c2"},
         {"s.png", "e2a6dc1694900f86a80915b1901c07f33e182d43dc93474382d1cda0cd535ca7"},
         {"stdout", "addbdca003fe0a8e783ecf359e05fbf3a62c63115668a521d4e90c4ef20e5eb7"},
         {"t.trace", "8aaec56a0e0776430fc4aff095d51306d569ceb15dc994edd2d35e2294333e6b"},
         {"v.vgm", "320acccfe8364254f87b3efd02e60243c38850c10cc5bf920fdc54d14f16909a"},
     }},
    {"WoodyWaitingForATimedKey",
     {"--opl", "woody", "--rate", "22050", "--keys", "p50:Esc,3.5s:Space", "--screenshot",
      "$/s.png@3.3s"},
     {
         {"a.wav", "91e458d0a4dba6f141bd75a4938a88e6ca836f01fb6b7beef886434d78b1b4b0"},
         {"d.dro", "5a80c7b57149d1b38bd5b5af2b704993b00a33be91d6b86ff42331a43e2442ae"},
         {"help.png", "821adfa5e170c85af940cdb42ec1c4bb1950806142c25bae206c4803636a79d1"},
         {"k.txt", "3cc7bc83efb179e3721f6e0900e2a153a64174995a23ef54efdbd3436aceddfd"},
         {"s.png", "70722710737e5c46bd06ffb980ac0ed756afff89368bec5bce1a3682ddae40b0"},
         {"stdout", "addbdca003fe0a8e783ecf359e05fbf3a62c63115668a521d4e90c4ef20e5eb7"},
         {"t.trace", "053b038607b5b456e0cc91bfadc4d912b8537f0f13e6653b4859a59fc2c7a978"},
         {"v.vgm", "8f47858a24cb3abf3df54d42cd043912960db7f0962e8417c237e907870458b5"},
     }},
};

class Golden : public ::testing::TestWithParam<GoldenRun> {};

TEST_P(Golden, EveryOutputIsByteIdenticalToTheRecordedOne) {
  const GoldenRun& golden = GetParam();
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
