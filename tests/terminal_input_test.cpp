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
}

}  // namespace
