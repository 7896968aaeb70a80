// The emulated YM3812 against its reference, AdPlug's Nuked OPL3: the same writes at the same
// samples give the same output, sample for sample. The streams are the golden runs' writes,
// random writes of every kind (ten minutes of sound in all), a dense piece of music, and the
// same with a write at every sample; ours is asked for its samples in pieces of random
// lengths, as the FM chip asks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "adplug_nuked.h"
#include "golden_runs.h"
#include "host/command_line/command_line.h"
#include "machine/ym3812/chip.h"
#include "program_writes.h"
#include "register_streams.h"

namespace {

using testing_support::ChipWrite;
using testing_support::RegisterStream;

constexpr std::uint64_t kSamplesPerMinute = 60 * machine::kOplSampleRate;

// Where ours first differs from the reference, with the writes that came just before.
testing::AssertionResult SameSamples(const std::vector<std::int16_t>& ours,
                                     const std::vector<std::int16_t>& reference,
                                     const RegisterStream& stream) {
  const auto [mine, theirs] = std::mismatch(ours.begin(), ours.end(), reference.begin());
  if (mine == ours.end()) {
    return testing::AssertionSuccess();
  }
  const auto at = static_cast<std::uint64_t>(mine - ours.begin());
  std::ostringstream writes;
  const auto after = std::lower_bound(
      stream.writes.begin(), stream.writes.end(), at + 1,
      [](const ChipWrite& write, std::uint64_t sample) { return write.sample < sample; });
  for (auto write = after - std::min<std::ptrdiff_t>(after - stream.writes.begin(), 12);
       write != after; ++write) {
    writes << "\n  at " << write->sample << ": " << std::hex << int{write->reg} << " = "
           << int{write->value} << std::dec;
  }
  return testing::AssertionFailure()
         << "sample " << at << " of " << ours.size() << ": ours " << *mine << ", Nuked's "
         << *theirs << "; the last writes before it:" << writes.str();
}

void ExpectNukedsSamples(const RegisterStream& stream, std::uint64_t pieces_seed) {
  testing_support::AdplugNuked reference;
  machine::ym3812::Chip ours;
  std::mt19937_64 pieces(pieces_seed);
  const std::vector<std::int16_t> expected = testing_support::Play(reference, stream);
  const std::vector<std::int16_t> actual = testing_support::Play(ours, stream, &pieces);
  EXPECT_TRUE(SameSamples(actual, expected, stream));
}

// The writes of a golden run, as the program makes them.
RegisterStream GoldenRunStream(const testing_support::GoldenRun& golden) {
  std::vector<std::string> args = {"--headless"};
  for (std::size_t i = 0; i < golden.args.size(); ++i) {
    if (i + 1 < golden.args.size() && golden.args[i + 1].starts_with("$/")) {
      ++i;  // an output to the run's own folder (a screenshot, an inspection): only the writes
            // are wanted here
    } else {
      args.push_back(golden.args[i]);
    }
  }
  const host::CommandLine line = host::ReadCommandLine(args);
  EXPECT_FALSE(line.exit_status) << line.message;
  return testing_support::ProgramWrites(line.plan);
}

class Ym3812GoldenRuns : public testing::TestWithParam<testing_support::GoldenRun> {};

TEST_P(Ym3812GoldenRuns, GiveNukedsSamples) {
  const RegisterStream stream = GoldenRunStream(GetParam());
  ASSERT_FALSE(stream.writes.empty());
  ExpectNukedsSamples(stream, stream.samples);
}

INSTANTIATE_TEST_SUITE_P(Recorded, Ym3812GoldenRuns,
                         testing::ValuesIn(testing_support::kGoldenRuns),
                         [](const auto& info) { return info.param.name; });

// Ten random streams of a minute each.
class Ym3812RandomStreams : public testing::TestWithParam<std::uint64_t> {};

TEST_P(Ym3812RandomStreams, GiveNukedsSamples) {
  ExpectNukedsSamples(testing_support::RandomRegisterStream(GetParam(), kSamplesPerMinute),
                      GetParam());
}

INSTANTIATE_TEST_SUITE_P(Seeded, Ym3812RandomStreams, testing::Range<std::uint64_t>(1, 11));

TEST(Ym3812, DenseMusicGivesNukedsSamples) {
  ExpectNukedsSamples(testing_support::DenseMusicStream(kSamplesPerMinute / 2), 0);
}

TEST(Ym3812, AWriteAtEverySampleGivesNukedsSamples) {
  ExpectNukedsSamples(testing_support::WriteEverySampleStream(kSamplesPerMinute / 6), 0);
}

}  // namespace
