#include <gtest/gtest.h>

#include <algorithm>

#include "program/control/program.h"
#include "recording_machine.h"

namespace {

using testing_support::RecordingMachine;
using testing_support::WriteLines;
using Lines = std::vector<std::string>;

void Append(Lines& lines, const Lines& more) {
  lines.insert(lines.end(), more.begin(), more.end());
}

Lines SilenceAllLines() {
  Lines lines;
  for (int index = 0xFF; index >= 0; --index) {
    Append(lines, WriteLines(index, 0));
  }
  return lines;
}

Lines ReadLines(int index) {
  return {fmt::format("out 0388 {:02X}", index), "delay 11", "in 0389 06", "delay 11"};
}

// Runs the whole program on the fake machine with one key text per pass read.
Lines RunProgram(RecordingMachine& machine, control::Program& program) {
  try {
    program.Run();
  } catch (const machine::ProgramEnded&) {
  }
  return machine.log;
}

struct ProgramFixture : ::testing::Test {
  RecordingMachine machine;
  control::Program program{machine};
};

TEST_F(ProgramFixture, StartUpRunsItsStepsInOrder) {
  program.StartUp();
  Lines expected = {"hidekeyline", "run VGA13"};
  // The ground: entry 2 dark green, then rows 150..199 column by column.
  Append(expected, {"out 03C8 02", "out 03C9 00", "out 03C9 0E", "out 03C9 00"});
  for (int column = 0; column < 320; ++column) {
    for (int row = 150; row < 200; ++row) {
      expected.push_back(fmt::format("fb {} 02", row * 320 + column));
    }
  }
  Append(expected, {"rnd", "rnd", "rnd"});  // the first falling object
  Append(expected, SilenceAllLines());
  Append(expected, ReadLines(0x01));
  Append(expected, WriteLines(0x01, 0x20));
  Append(expected, WriteLines(0xB0, 0x00));
  Append(expected, WriteLines(0xA0, 0x00));
  const std::pair<int, int> programme[] = {
      {0x20, 0x07}, {0x23, 0x80}, {0x40, 0x00}, {0x60, 0x72}, {0x63, 0x72},
      {0x80, 0x22}, {0x83, 0x22}, {0x43, 0x00}, {0xE0, 0x00}, {0xE3, 0x03},
      {0xA0, 0x98}, {0xC0, 0x0F}, {0xBD, 0x0F}, {0xB0, 0x1F},
  };
  for (const auto& [index, value] : programme) {
    Append(expected, WriteLines(index, value));
  }
  Append(expected, ReadLines(0xB0));
  Append(expected, WriteLines(0xB0, 0x20));
  EXPECT_EQ(machine.log, expected);
  EXPECT_EQ(program.shared.keyText, "K");
  EXPECT_EQ(program.shared.retraceSync, -1);
}

TEST_F(ProgramFixture, OnlyUpperCaseXOrEscEndTheLoopAndExtendedKeysChangeNothing) {
  struct Case {
    std::vector<std::string> keys;
    int polls_before_exit;
  };
  const Case cases[] = {
      {{"X"}, 1},
      {{"\x1B"}, 1},
      {{"x", "", "X"}, 3},                         // lower-case x is folded after the test
      {{"\x03", std::string("\0\0", 2), "X"}, 3},  // Ctrl-C and Ctrl-Break are just keys
      {{std::string("\0\x48", 2), "q", "Z", "\x1B"}, 4},
  };
  for (const Case& c : cases) {
    RecordingMachine m;
    control::Program p{m};
    m.keys.assign(c.keys.begin(), c.keys.end());
    const Lines log = RunProgram(m, p);
    const auto polls = std::count_if(log.begin(), log.end(),
                                     [](const std::string& l) { return l.starts_with("key"); });
    EXPECT_EQ(polls, c.polls_before_exit + 1) << c.keys.back();  // + the final key wait
  }
}

TEST_F(ProgramFixture, PAndLowerCasePToggleThePauseBetweenZeroAndOne) {
  machine.keys = {"P", "", "p", "q", "P", "X"};  // "p" is folded to "P"; "q" only to "Q"
  program.StartUp();
  program.MainLoop();
  EXPECT_EQ(program.shared.spawnPaused, 1);
  EXPECT_EQ(program.shared.keyText, "X");
}

TEST_F(ProgramFixture, TheExitSilencesTheChipSwitchesToTextWaitsAndEnds) {
  machine.keys = {"X"};
  const Lines log = RunProgram(machine, program);
  const auto poll = std::find(log.begin(), log.end(), "key 58");
  ASSERT_NE(poll, log.end());
  Lines expected;
  Append(expected, WriteLines(0xB0, 0x11));
  Append(expected, WriteLines(0x40, 0x1F));
  Append(expected, WriteLines(0x43, 0x1F));
  Append(expected, SilenceAllLines());
  expected.push_back("settextmode");
  const auto page = poll + 1 + static_cast<long>(expected.size());
  ASSERT_LT(page, log.end());
  EXPECT_EQ(Lines(poll + 1, page), expected);
  // Then the help page, nothing but console output, the final wait and the end.
  EXPECT_TRUE(std::all_of(page, log.end() - 2, [](const std::string& line) {
    return line.starts_with("print ") || line == "newline";
  }));
  EXPECT_EQ(Lines(log.end() - 2, log.end()), (Lines{"keywait", "end"}));
}

}  // namespace
