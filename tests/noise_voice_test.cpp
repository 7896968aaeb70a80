#include <gtest/gtest.h>

#include <cmath>

#include "program/fm/noise_voice.h"
#include "recording_machine.h"

namespace {

using testing_support::RecordingMachine;
using Lines = std::vector<std::string>;

struct NoiseFixture : ::testing::Test {
  RecordingMachine machine;
  program::SharedCells shared;
  fm::RegisterAccess access{machine, shared};
  fm::NoiseVoice noise{machine, shared, access};

  // The (register, value) pairs written, from the log.
  std::vector<std::pair<int, int>> Writes() const {
    std::vector<std::pair<int, int>> writes;
    int selected = -1;
    for (const std::string& line : machine.log) {
      if (line.starts_with("out 0388 ")) {
        selected = std::stoi(line.substr(9), nullptr, 16);
      } else if (line.starts_with("out 0389 ")) {
        writes.push_back({selected, std::stoi(line.substr(9), nullptr, 16)});
      }
    }
    return writes;
  }
};

TEST_F(NoiseFixture, APassDrawsFourNumbersAndMakesSixWritesInOrder) {
  const double largest = std::nextafter(1.0, 0.0);
  machine.randoms = {largest, largest, 0.0, 0.99};
  noise.sweepFnum = 0x2A5;
  noise.NoisePass();
  const std::vector<std::pair<int, int>> expected = {{0xA0, 0xFE}, {0xB0, 0x3E}, {0xA0, 0x00},
                                                     {0xB0, 0x20}, {0xA0, 0xA5}, {0xB0, 0x22}};
  EXPECT_EQ(Writes(), expected);
  EXPECT_EQ(std::count(machine.log.begin(), machine.log.end(), "rnd"), 4);
  // The draws come before the writes that use them.
  EXPECT_EQ(machine.log[0], "rnd");
  EXPECT_EQ(noise.sweepFnum, 0x2A6);
}

TEST_F(NoiseFixture, TheSweepOfPassNIsNModulo1024AndWrapsAfter1023) {
  for (int pass = 0; pass <= 1025; ++pass) {
    machine.log.clear();
    noise.NoisePass();
    const auto writes = Writes();
    ASSERT_EQ(writes.size(), 6u);
    EXPECT_EQ(writes[4], (std::pair{0xA0, pass % 256})) << pass;
    EXPECT_EQ(writes[5], (std::pair{0xB0, 0x20 + (pass % 1024) / 256})) << pass;
  }
  EXPECT_EQ(noise.sweepFnum, 2);
}

TEST_F(NoiseFixture, TriggerKeysOffAndOnAndStartsTheFlash) {
  shared.impactPending = "K";
  noise.ImpactTrigger();
  EXPECT_EQ(Writes(), (std::vector<std::pair<int, int>>{{0xB0, 0x00}, {0xB0, 0x20}}));
  EXPECT_EQ(std::count(machine.log.begin(), machine.log.end(), "in 0389 06"), 2);
  EXPECT_EQ(shared.impactPending, "");
  EXPECT_EQ(shared.flashActive, -1);
  EXPECT_EQ(shared.flashCycles, 2);
}

}  // namespace
