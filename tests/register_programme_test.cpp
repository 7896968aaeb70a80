#include <gtest/gtest.h>

#include <cmath>

#include "program/fm/register_programme.h"
#include "recording_machine.h"

namespace {

using fm::ParseNumberPrefix;
using testing_support::RecordingMachine;
using testing_support::WriteLines;
using Lines = std::vector<std::string>;

TEST(ParseNumberPrefix, ReadsTheNumberAtTheStartOfATextInEveryForm) {
  const std::pair<const char*, double> cases[] = {
      // The table's own texts.
      {"&H20", 32},
      {"07", 7},
      {"128+64+15", 128},
      {"00", 0},
      {"0", 0},
      {"3", 3},
      {"15", 15},
      {"015", 15},
      {"&H1F", 31},
      {"&h1f", 31},
      {"&HE3", 227},
      // Radix forms.
      {"&O17", 15},
      {"&o17", 15},
      {"&Q17", 15},
      {"&17", 15},
      {"&B101", 5},
      {"&b2", 0},
      {"&H", 0},
      {"&", 0},
      {"&HFFFF", -1},
      {"&H8000", -32768},
      {"&H7FFF", 32767},
      {"&H10000", 0},
      {"&O177777", -1},
      {"&8", 0},
      {"&18", 1},
      {"&HfG", 15},
      {"  \t\n&H10", 16},
      // Decimal forms.
      {"-12", -12},
      {"+7", 7},
      {"1.5", 1.5},
      {".25", 0.25},
      {"-.5", -0.5},
      {"3.", 3},
      {"1.2.3", 1.2},
      {"1E2", 100},
      {"1e-1", 0.1},
      {"2D3", 2000},
      {"2d+1", 20},
      {"5E", 5},
      {"5E+", 5},
      {"0012", 12},
      {"", 0},
      {"+", 0},
      {".", 0},
      {"-", 0},
      {"--5", 0},
      {"abc", 0},
      {"  42", 42},
      {"4 2", 4},
      {"-1", -1},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(ParseNumberPrefix(text), static_cast<float>(value)) << '"' << text << '"';
  }
}

TEST(TextItemTable, HoldsBothProgrammeBlocksAndTheDisplayListEndingInSentinels) {
  for (const int sentinel : {20, 21, 30, 31, 60, 61}) {
    EXPECT_EQ(fm::kTextItemTable[sentinel], "-1") << sentinel;
  }
  // The display list holds the programme's fourteen pairs.
  std::vector<std::pair<float, float>> programme;
  std::vector<std::pair<float, float>> display;
  for (int i = 0; i < 30; i += 2) {
    if (i != 20) {
      programme.push_back(
          {ParseNumberPrefix(fm::kTextItemTable[i]), ParseNumberPrefix(fm::kTextItemTable[i + 1])});
    }
  }
  for (int i = 32; i < 60; i += 2) {
    display.push_back(
        {ParseNumberPrefix(fm::kTextItemTable[i]), ParseNumberPrefix(fm::kTextItemTable[i + 1])});
  }
  std::sort(programme.begin(), programme.end());
  std::sort(display.begin(), display.end());
  EXPECT_EQ(programme, display);
}

struct ProgrammeFixture : ::testing::Test {
  RecordingMachine machine;
  program::SharedCells shared;
  fm::RegisterAccess access{machine, shared};
  fm::RegisterProgramme programme{machine, shared, access};
};

TEST_F(ProgrammeFixture, LoadsFourteenWritesInTableOrder) {
  programme.LoadRegisterProgramme();
  const std::pair<int, int> writes[] = {
      {0x20, 0x07}, {0x23, 0x80}, {0x40, 0x00}, {0x60, 0x72}, {0x63, 0x72},
      {0x80, 0x22}, {0x83, 0x22}, {0x43, 0x00}, {0xE0, 0x00}, {0xE3, 0x03},
      {0xA0, 0x98}, {0xC0, 0x0F}, {0xBD, 0x0F}, {0xB0, 0x1F},
  };
  Lines expected;
  for (const auto& [index, value] : writes) {
    const Lines lines = WriteLines(index, value);
    expected.insert(expected.end(), lines.begin(), lines.end());
  }
  EXPECT_EQ(machine.log, expected);
  EXPECT_EQ(shared.dataCursor, 32);
}

TEST_F(ProgrammeFixture, ReadingAtTheEndMarkerStopsWithErrorFour) {
  shared.dataCursor = 61;
  EXPECT_EQ(programme.ReadNextItem(), "-1");
  EXPECT_EQ(shared.dataCursor, 62);
  EXPECT_THROW(programme.ReadNextItem(), machine::ProgramEnded);
  EXPECT_EQ(machine.log.back(), "error 4");
}

}  // namespace
