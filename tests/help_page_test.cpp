#include <gtest/gtest.h>

#include "pc_fixture.h"
#include "program/control/program.h"
#include "recording_machine.h"

namespace {

// The page as it stands on the 80x25 screen, row by row; every cell not named is a blank.
const std::vector<std::string> kPage = {
    "ZORVAK - Simple FM Noise output by Miro,Tavi,Pelka1989-,Rundo,Lasse.",
    "               ",
    "",
    "Knowledge comes free of charge.",
    "Soundblaster is a mediocre soundcard.  All values below are HEX.",
    "To make a simple FM 'noise' (3 steps), do this:",
    "1- Write the following data onto their respective registers: (see notes)",
    "   (1st value is register, 2nd is data):  20 07  23 80  40 00  43 00  60 72  ",
    "63 72  80 22  83 22  E0 00  E3 03  A0 98  B0 1F  C0 0F  BD 0F  ",
    "2- In a loop, start actual 'noise' by writing rnd vals from 00-FF into #A0",
    "   and values from 20-3F into #B0.  Within the same loop:",
    "3- Trigger the noise by writing 20 into #B0, then 00. (start 'noise' cycle)",
    "",
    "Notes:  This 'noise' uses 1 voice, voice 0.  FM seems to have 9 voice channels.",
    "        To cut noise on exit, write 00 into #B0 and bring volumes down.",
    "        #40,#43=operator volumes.  Volumes -> 00-1F, -> 00=loudest",
    "FM has over F0 internal 8-bit write-only registers. Works with",
    "YAMAHA FM operator technology.",
    "To write a register, say register #20 with value 01:",
    "                             -> write 20 to 0388, wait about 05 uS",
    "                             -> write 01 to 0389",
    "                             -> wait about 19 uS before nxt op",
};

TEST(HelpPage, FillsRows1To22OfTheTextScreenCellForCellAndLeavesTheCursorOnRow23) {
  testing_support::PcFixture f;
  control::Program program(*f.pc);
  f.pc->SetTextMode();
  program.help_page.PrintHelpPage();
  ASSERT_EQ(kPage[7].size(), 77u);
  ASSERT_EQ(kPage[8].size(), 63u);
  const machine::TextScreen& screen = f.pc->video().text();
  for (int row = 0; row < machine::kTextRows; ++row) {
    std::string expected = row < static_cast<int>(kPage.size()) ? kPage[row] : "";
    expected.resize(machine::kTextColumns, ' ');
    for (int column = 0; column < machine::kTextColumns; ++column) {
      const machine::TextCell& cell = screen[row * machine::kTextColumns + column];
      ASSERT_EQ(cell, (machine::TextCell{static_cast<std::uint8_t>(expected[column]),
                                         machine::kLightGreyOnBlack}))
          << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(f.pc->video().cursor().row, 22);
  EXPECT_EQ(f.pc->video().cursor().column, 0);
}

// The page's routines on the recording fake machine.
struct PageRig {
  testing_support::RecordingMachine machine;
  program::SharedCells shared;
  fm::RegisterAccess access{machine, shared};
  fm::RegisterProgramme programme{machine, shared, access};
  helppage::HelpPage page{machine, shared, programme};
};

TEST(HelpPage, TheTableIsPrintedPairByPairAsFourTexts) {
  PageRig rig;
  auto& [machine, shared, access, programme, page] = rig;
  page.tableColumn = 5;
  page.PrintRegisterTable();
  ASSERT_EQ(machine.log.size(), 14u * 4 + 1);
  EXPECT_EQ(std::vector<std::string>(machine.log.begin(), machine.log.begin() + 8),
            (std::vector<std::string>{"print 20", "print  ", "print 07", "print   ", "print 23",
                                      "print  ", "print 80", "print   "}));
  EXPECT_EQ(machine.log[20], "newline");  // after the fifth pair only
  EXPECT_EQ(shared.dataCursor, 62);
  EXPECT_EQ(page.tableColumn, 9);
}

TEST(HelpPage, HexByteWritesTwoUpperCaseDigits) {
  PageRig rig;
  auto& [machine, shared, access, programme, page] = rig;
  const std::pair<float, const char*> cases[] = {{0, "00"},    {7, "07"},    {15, "0F"},
                                                 {0xE3, "E3"}, {0x1F, "1F"}, {300, "12C"}};
  for (const auto& [value, text] : cases) {
    shared.regIndex = value;
    page.HexByte();
    EXPECT_EQ(page.hexText, text);
  }
}

}  // namespace
