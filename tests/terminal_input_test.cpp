#include <gtest/gtest.h>

#include "host/terminal/terminal_input.h"
#include "machine/bios_keys.h"

namespace {

using machine::BiosKey;
using machine::KeyForName;

TEST(TerminalInput, BytesAndEscapeSequencesBecomeBiosKeys) {
  host::TerminalInput input;
  const auto keys =
      input.Feed("aK \r\x7f\x03\x01\x1b[A\x1b[D\x1bOP\x1b[24~\x1b[5~\x1b[3~\x1b[H", true).keys;
  const std::vector<BiosKey> expected = {
      {'a', 0x1E},
      {'K', 0x25},
      {' ', 0x39},
      *KeyForName("Enter"),
      *KeyForName("Backspace"),
      *KeyForName("Ctrl-C"),
      {0x01, 0x1E},
      *KeyForName("Up"),
      *KeyForName("Left"),
      *KeyForName("F1"),
      *KeyForName("F12"),
      *KeyForName("PgUp"),
      *KeyForName("Del"),
      *KeyForName("Home"),
  };
  EXPECT_EQ(keys, expected);
}

TEST(TerminalInput, ALoneEscIsEscOnceNothingFollowsAndCtrlBackslashSwitchesOff) {
  host::TerminalInput input;
  EXPECT_TRUE(input.Feed("\x1b", false).keys.empty());  // may be the start of a sequence
  EXPECT_EQ(input.Feed("[B", false).keys, (std::vector<BiosKey>{*KeyForName("Down")}));
  EXPECT_TRUE(input.Feed("\x1b", false).keys.empty());
  EXPECT_EQ(input.Feed("", true).keys, (std::vector<BiosKey>{*KeyForName("Esc")}));
  const std::vector<host::Hotkey> switch_off = {host::Hotkey::SwitchOff};
  const auto off = input.Feed("x\x1c", true);
  EXPECT_EQ(off.hotkeys, switch_off);
  EXPECT_EQ(off.keys, (std::vector<BiosKey>{{'x', 0x2D}}));
  // Not taken for Alt and a key: Esc, then the switch.
  const auto esc_off = input.Feed("\x1b\x1c", true);
  EXPECT_EQ(esc_off.hotkeys, switch_off);
  EXPECT_EQ(esc_off.keys, (std::vector<BiosKey>{*KeyForName("Esc")}));
  // Esc twice, in two reads, is Esc twice.
  EXPECT_TRUE(input.Feed("\x1b", false).keys.empty());
  EXPECT_EQ(input.Feed("", true).keys, (std::vector<BiosKey>{*KeyForName("Esc")}));
  EXPECT_EQ(input.Feed("\x1b", true).keys, (std::vector<BiosKey>{*KeyForName("Esc")}));
}

}  // namespace

namespace {

using machine::BiosKey;

// The keys a PC gives for modified keys: the enhanced keyboard's extended codes.
constexpr BiosKey Extended(std::uint8_t scan) {
  return {0x00, scan};
}

TEST(TerminalInput, WholeSequencesWithModifiersAreTheBiosKeysOrNothing) {
  const std::pair<std::string, std::vector<BiosKey>> cases[] = {
      {"\x1b[1;5A", {Extended(0x8D)}},   // Ctrl+Up
      {"\x1b[1;3D", {Extended(0x9B)}},   // Alt+Left
      {"\x1b[1;2C", {Extended(0x4D)}},   // Shift+Right: the grey arrow, unchanged
      {"\x1b[15;2~", {Extended(0x58)}},  // Shift+F5
      {"\x1b[3;5~", {Extended(0x93)}},   // Ctrl+Del
      {"\x1b[24;3~", {Extended(0x8C)}},  // Alt+F12
      {"\x1b[Z", {Extended(0x0F)}},      // Shift+Tab: the back tab
      {"\x1b[1;7A", {}},                 // Ctrl+Alt+Up: no such key on a PC
      {"\x1b[?1049h", {}},               // a private mode, not a key
      {"\x1b[200~", {}},                 // the start of a bracketed paste
      {"\x1b[99~", {}},                  // a key the table does not know
      {"\x1b[[A\x1b[[E", {*machine::KeyForName("F1"), *machine::KeyForName("F5")}},
      {"\x1bOA\x1bOH", {*machine::KeyForName("Up"), *machine::KeyForName("Home")}},
      // ESC and a key is Alt and it: a shifted character by its key's Alt code (Alt-! is
      // Alt-1's 00/78); ESC ESC Alt+Esc, and before a sequence Alt and its key.
      {"\x1bk\x1bK\x1b"
       "1\x1b-",
       {Extended(0x25), Extended(0x25), Extended(0x78), Extended(0x82)}},
      {"\x1b!\x1b@\x1b)\x1b_\x1b+\x1b~\x1b{\x1b\"\x1b?",
       {Extended(0x78), Extended(0x79), Extended(0x81), Extended(0x82), Extended(0x83),
        Extended(0x29), Extended(0x1A), Extended(0x28), Extended(0x35)}},
      {"\x1b\x1b", {Extended(0x01)}},
      {"\x1b\x1b[A", {Extended(0x98)}},
      // A terminal's Enter is CR; LF is Ctrl+J, and BS Ctrl+H where the erase byte is DEL.
      {"\n\x08\r", {{0x0A, 0x24}, {0x08, 0x23}, {0x0D, 0x1C}}},
      // The application keypad (NumLock off on the PC): its own keys, and Alt with them.
      {"\x1bOw\x1bOu\x1bOn\x1bOp",
       {Extended(0x47), Extended(0x4C), Extended(0x53), Extended(0x52)}},
      {"\x1bOo\x1bOj\x1bOm\x1bOk\x1bOM",
       {{'/', 0x35}, {'*', 0x37}, {'-', 0x4A}, {'+', 0x4E}, {0x0D, 0x1C}}},
      {"\x1b\x1bOo\x1b\x1bOj\x1b\x1bOM\x1b\x1bOw",
       {Extended(0xA4), Extended(0x37), Extended(0xA6)}},
      // xterm's modifyOtherKeys and the CSI u form: the chords a byte cannot carry.
      {"\x1b[27;5;13~\x1b[27;5;9~\x1b[27;5;127~", {{0x0A, 0x1C}, Extended(0x94), {0x7F, 0x0E}}},
      {"\x1b[13;5u\x1b[9;5u\x1b[127;5u\x1b[32;5u\x1b[13;2u",
       {{0x0A, 0x1C}, Extended(0x94), {0x7F, 0x0E}, {0x20, 0x39}, {0x0D, 0x1C}}},
      {"\x1b[105;5u\x1b[109;5u\x1b[91;5u\x1b[50;5u\x1b[54;6u\x1b[65;6u",
       {{0x09, 0x17}, {0x0D, 0x32}, {0x1B, 0x1A}, Extended(0x03), {0x1E, 0x07}, {0x01, 0x1E}}},
      {"\x1b[27u\x1b[27;3u\x1b[97;3u\x1b[49;4u\x1b[9;2u",
       {{0x1B, 0x01}, Extended(0x01), Extended(0x1E), Extended(0x78), Extended(0x0F)}},
      // kitty's keypad keys: the cursor keys (NumLock off), with Shift the digit, the digits
      // typed, and the keypad's own chords.
      {"\x1b[57423u\x1b[57423;2u\x1b[57406u\x1b[57410;5u\x1b[57414;3u\x1b[57427;5u",
       {Extended(0x47), {'7', 0x47}, {'7', 0x47}, Extended(0x95), Extended(0xA6), Extended(0x8F)}},
      // tmux 3.3's keypad keys with modifiers, by tmux's own numbers.
      {"\x1b[1106351;5u\x1b[1106356;2u\x1b[1106348;5u\x1b[1106361;3u",
       {Extended(0x77), {'5', 0x4C}, Extended(0x95), Extended(0xA6)}},
      // Not keys: kitty's answer to a query, a key of its that the PC has not, a character
      // outside ASCII.
      {"\x1b[?1u\x1b[57441u\xc3\xa9", {}},
  };
  for (const auto& [bytes, keys] : cases) {
    host::TerminalInput input;
    const host::TerminalKeys got = input.Feed(bytes, true);
    EXPECT_EQ(got.keys, keys) << bytes.substr(1);
    EXPECT_TRUE(got.hotkeys.empty());
  }
}

TEST(TerminalInput, TheErasingByteIsBackspaceAndCtrlBackslashSwitchesOffInEitherForm) {
  host::TerminalInput caret_h('\x08');
  EXPECT_EQ(caret_h.Feed("\x08\x7f\x1b\x08", true).keys,
            (std::vector<BiosKey>{*KeyForName("Backspace"), *KeyForName("Backspace"),
                                  *KeyForName("Alt-Backspace")}));
  host::TerminalInput input;
  EXPECT_EQ(input.Feed("\x1b[92;5u", true).hotkeys,
            std::vector<host::Hotkey>{host::Hotkey::SwitchOff});
}

TEST(TerminalInput, ASequenceCutByARead) {
  host::TerminalInput input;
  EXPECT_TRUE(input.Feed("\x1b[1;", false).keys.empty());
  EXPECT_EQ(input.Feed("5B", false).keys, (std::vector<BiosKey>{Extended(0x91)}));  // Ctrl+Down
}

}  // namespace
