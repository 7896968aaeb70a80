#include "program/helppage/help_page.h"

#include <fmt/format.h>

namespace helppage {
namespace {

constexpr Number kTableFirstLineStart = 5;  // the prompt's line takes five pairs
constexpr Number kTableLastColumn = 9;      // after the tenth pair of a line, a new line

}  // namespace

void HelpPage::PrintLine(const Text& text) {
  machine_.ConsolePrint(text);
  machine_.ConsoleNewLine();
}

void HelpPage::PrintHelpPage() {
  PrintBanner();
  PrintNoiseRecipe();
  machine_.ConsoleNewLine();  // ends the recipe's last line, which has no end of its own
  PrintRegisterNotes();
}

void HelpPage::PrintBanner() {
  PrintLine("ZORVAK - Simple FM Noise output by Miro,Tavi,Pelka1989-,Rundo,Lasse.");
  PrintLine("               ");
  machine_.ConsoleNewLine();
  PrintLine("Knowledge comes free of charge.");
  PrintLine("Soundblaster is a mediocre soundcard.  All values below are HEX.");
}

void HelpPage::PrintNoiseRecipe() {
  PrintLine("To make a simple FM 'noise' (3 steps), do this:");
  PrintLine("1- Write the following data onto their respective registers: (see notes)");
  machine_.ConsolePrint("   (1st value is register, 2nd is data):  ");
  tableColumn = kTableFirstLineStart;
  PrintRegisterTable();
  PrintLine("2- In a loop, start actual 'noise' by writing rnd vals from 00-FF into #A0");
  PrintLine("   and values from 20-3F into #B0.  Within the same loop:");
  PrintLine("3- Trigger the noise by writing 20 into #B0, then 00. (start 'noise' cycle)");
  machine_.ConsoleNewLine();
  PrintLine("Notes:  This 'noise' uses 1 voice, voice 0.  FM seems to have 9 voice channels.");
  PrintLine("        To cut noise on exit, write 00 into #B0 and bring volumes down.");
  machine_.ConsolePrint("        #40,#43=operator volumes.  Volumes -> 00-1F, -> 00=loudest");
}

void HelpPage::PrintRegisterNotes() {
  PrintLine("FM has over F0 internal 8-bit write-only registers. Works with");
  PrintLine("YAMAHA FM operator technology.");
  PrintLine("To write a register, say register #20 with value 01:");
  PrintLine("                             -> write 20 to 0388, wait about 05 uS");
  PrintLine("                             -> write 01 to 0389");
  PrintLine("                             -> wait about 19 uS before nxt op");
}

void HelpPage::PrintRegisterTable() {
  shared_.dataCursor = fm::kDisplayRegisterList;
  for (;;) {
    shared_.regText = programme_.ReadNextItem();
    shared_.valueText = programme_.ReadNextItem();
    if (shared_.regText == fm::kBlockEnd) {
      return;
    }
    shared_.regIndex = fm::ParseNumberPrefix(shared_.regText);
    shared_.regValue = fm::ParseNumberPrefix(shared_.valueText);
    HexByte();
    regHex = hexText;
    shared_.regIndex = shared_.regValue;
    HexByte();
    valueHex = hexText;
    machine_.ConsolePrint(regHex);
    machine_.ConsolePrint(" ");
    machine_.ConsolePrint(valueHex);
    machine_.ConsolePrint("  ");
    tableColumn = tableColumn + 1;
    if (tableColumn > kTableLastColumn) {
      tableColumn = 0;
      machine_.ConsoleNewLine();
    }
  }
}

void HelpPage::HexByte() {
  // A negative number shows as its 16-bit two's complement.
  const auto value = static_cast<std::uint16_t>(machine_.ToInteger16(shared_.regIndex));
  hexText = fmt::format("{:X}", value);
  if (hexText.size() == 1) {
    hexText = "0" + hexText;
  }
}

}  // namespace helppage
