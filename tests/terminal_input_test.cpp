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
  const auto off = input.Feed("x\x1c", true);
  EXPECT_TRUE(off.switch_off);
  EXPECT_EQ(off.keys, (std::vector<BiosKey>{{'x', 0x2D}}));
  // Not taken for Alt and a key: Esc, then the switch.
  const auto esc_off = input.Feed("\x1b\x1c", true);
  EXPECT_TRUE(esc_off.switch_off);
  EXPECT_EQ(esc_off.keys, (std::vector<BiosKey>{*KeyForName("Esc")}));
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
      {"\x1bk\x1bK\x1b"
       "1\x1b-",
       {Extended(0x25), Extended(0x25), Extended(0x78), Extended(0x82)}},
      {"\x1b\x1b[A", {*machine::KeyForName("Esc"), *machine::KeyForName("Up")}},
  };
  for (const auto& [bytes, keys] : cases) {
    host::TerminalInput input;
    const host::TerminalKeys got = input.Feed(bytes, true);
    EXPECT_EQ(got.keys, keys) << bytes.substr(1);
    EXPECT_FALSE(got.switch_off);
  }
}

TEST(TerminalInput, ASequenceCutByARead) {
  host::TerminalInput input;
  EXPECT_TRUE(input.Feed("\x1b[1;", false).keys.empty());
  EXPECT_EQ(input.Feed("5B", false).keys, (std::vector<BiosKey>{Extended(0x91)}));  // Ctrl+Down
}

}  // namespace
