#include <gtest/gtest.h>

#include "program/fm/register_access.h"
#include "recording_machine.h"

namespace {

using testing_support::RecordingMachine;
using testing_support::WriteLines;
using Lines = std::vector<std::string>;

struct RegisterAccessFixture : ::testing::Test {
  RecordingMachine machine;
  program::SharedCells shared;
  fm::RegisterAccess access{machine, shared};
};

TEST_F(RegisterAccessFixture, AWriteIsAddressPauseDataPauseAndLeavesItsOperands) {
  shared.regIndex = 0x20;
  shared.regValue = 0x07;
  access.FmWriteRegister();
  EXPECT_EQ(machine.log, WriteLines(0x20, 0x07));
  EXPECT_EQ(shared.regIndex, 0x20);
  EXPECT_EQ(shared.regValue, 0x07);
  EXPECT_EQ(access.settleCounter, 11);
}

TEST_F(RegisterAccessFixture, AReadMakesOneDataPortReadAndAlwaysYieldsZero) {
  machine.port_read_value = 0xFF;
  shared.regIndex = 0xB0;
  shared.regValue = 0x55;
  access.FmReadRegister();
  EXPECT_EQ(machine.log, (Lines{"out 0388 B0", "delay 11", "in 0389 FF", "delay 11"}));
  EXPECT_EQ(shared.regValue, 0);
}

TEST_F(RegisterAccessFixture, KeyOffAndKeyOnWriteExactlyZeroAndTwentyWhateverWasThere) {
  shared.regValue = 0x3E;  // as a noise pass leaves it
  access.FmKeyOff();
  access.FmKeyOn();
  Lines expected = {"out 0388 B0", "delay 11", "in 0389 06", "delay 11"};
  for (const std::string& line : WriteLines(0xB0, 0x00)) {
    expected.push_back(line);
  }
  expected.insert(expected.end(), {"out 0388 B0", "delay 11", "in 0389 06", "delay 11"});
  for (const std::string& line : WriteLines(0xB0, 0x20)) {
    expected.push_back(line);
  }
  EXPECT_EQ(machine.log, expected);
}

TEST_F(RegisterAccessFixture, SilenceAllWritesZeroFromFfDownToZeroAndLeavesMinusOne) {
  access.FmSilenceAll();
  Lines expected;
  for (int index = 0xFF; index >= 0; --index) {
    for (const std::string& line : WriteLines(index, 0)) {
      expected.push_back(line);
    }
  }
  EXPECT_EQ(machine.log, expected);
  EXPECT_EQ(shared.regIndex, -1);
  EXPECT_EQ(shared.regValue, 0);
}

}  // namespace
