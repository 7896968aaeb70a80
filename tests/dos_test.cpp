#include <gtest/gtest.h>

#include "machine/dos.h"
#include "pc_fixture.h"

namespace {

using testing_support::PcFixture;

machine::PcConfig WithEnvironment(std::vector<std::string> environment) {
  machine::PcConfig config;
  config.dos.environment = std::move(environment);
  return config;
}

TEST(Dos, InterpreterThatCannotBeStartedStopsWithTheNumberForDosReason) {
  struct Case {
    std::vector<std::string> environment;
    int expected_status;     // 0: the command ran
    std::string error_line;  // the console's error line, when it stopped
  };
  const Case cases[] = {
      {{"COMSPEC=C:\\COMMAND.COM"}, 0, ""},
      {{"PATH=C:\\", "COMSPEC=   c:\\command.com"}, 0, ""},  // leading blanks skipped
      {{}, 1, "Error 5  at pgm-ctr: 1 "},
      {{"comspec=C:\\COMMAND.COM"}, 1, "Error 5  at pgm-ctr: 1 "},   // the name is in capitals
      {{"XCOMSPEC=C:\\COMMAND.COM"}, 1, "Error 5  at pgm-ctr: 1 "},  // at the start of an entry
      {{"COMSPEC=C:\\SHELL.COM"}, 1, "Error 53  at pgm-ctr: 1 "},    // file not found
      {{"COMSPEC="}, 1, "Error 53  at pgm-ctr: 1 "},
      {{"COMSPEC=Q:\\COMMAND.COM"}, 1, "Error 53  at pgm-ctr: 1 "},       // invalid drive
      {{"COMSPEC=C:\\DOS\\COMMAND.COM"}, 1, "Error 76  at pgm-ctr: 1 "},  // path not found
      {{"COMSPEC=A:\\COMMAND.COM"}, 1, "Error 71  at pgm-ctr: 1 "},       // floppy drive not ready
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment.empty() ? "(empty)" : c.environment.back());
    PcFixture f(WithEnvironment(c.environment));
    const int status = f.EndStatus([&] {
      f.pc->RunCommand("VGA13");
      f.pc->EndProgram();
    });
    EXPECT_EQ(status, c.expected_status);
    EXPECT_EQ(f.pc->error_line(), c.error_line);
    EXPECT_EQ(f.pc->video().mode(),
              c.expected_status == 0 ? machine::kModeVga320x200 : machine::kModeText80Colour);
  }
}

TEST(Dos, ErrorNumbersFollowTheDosAndCriticalErrorCodes) {
  using Kind = machine::ExecFailure::Kind;
  const std::pair<machine::ExecFailure, int> cases[] = {
      {{Kind::DosError, 2}, 53},       {{Kind::DosError, 15}, 53},
      {{Kind::DosError, 18}, 53},      {{Kind::DosError, 3}, 76},
      {{Kind::DosError, 4}, 67},       {{Kind::DosError, 5}, 75},
      {{Kind::DosError, 16}, 75},      {{Kind::DosError, 8}, 7},
      {{Kind::DosError, 17}, 74},      {{Kind::DosError, 1}, 51},
      {{Kind::CriticalError, 0}, 70},  {{Kind::CriticalError, 1}, 57},
      {{Kind::CriticalError, 12}, 57}, {{Kind::CriticalError, 2}, 71},
      {{Kind::CriticalError, 4}, 72},  {{Kind::CriticalError, 6}, 72},
      {{Kind::CriticalError, 7}, 72},  {{Kind::CriticalError, 8}, 72},
      {{Kind::CriticalError, 10}, 72}, {{Kind::CriticalError, 11}, 72},
      {{Kind::CriticalError, 9}, 27},  {{Kind::CriticalError, 3}, 51},
  };
  for (const auto& [failure, number] : cases) {
    EXPECT_EQ(machine::ErrorNumberFor(failure), number)
        << static_cast<int>(failure.kind) << " " << failure.code;
  }
}

TEST(Dos, UnknownCommandGetsDosAnswerAndTheProgramGoesOn) {
  PcFixture f;
  f.pc->ConsolePrint("ab");
  f.pc->RunCommand("VGA14");
  const machine::TextScreen& text = f.pc->video().text();
  std::string row0;
  for (int c = 0; c < 26; ++c) {
    row0 += static_cast<char>(text[c].character);
  }
  EXPECT_EQ(row0, "abBad command or file name");
  // The cursor is put back where it was, the mode untouched.
  EXPECT_EQ(f.pc->video().cursor().row, 0);
  EXPECT_EQ(f.pc->video().cursor().column, 2);
  EXPECT_EQ(f.pc->video().mode(), machine::kModeText80Colour);
}

TEST(Dos, Vga13SwitchesTheScreenButNotTheRecord) {
  PcFixture f;
  f.pc->RunCommand("VGA13");
  EXPECT_EQ(f.pc->video().mode(), machine::kModeVga320x200);
  // The record still names mode 3, so the end switches nothing back.
  EXPECT_EQ(f.EndStatus([&] { f.pc->EndProgram(); }), 0);
  EXPECT_EQ(f.pc->video().mode(), machine::kModeVga320x200);
}

}  // namespace
