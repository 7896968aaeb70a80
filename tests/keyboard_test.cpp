#include <gtest/gtest.h>

#include "machine/bios_keys.h"
#include "machine/keyboard.h"
#include "pc_fixture.h"

namespace {

using machine::BiosKey;
using machine::KeyForName;

TEST(Keyboard, HoldsFifteenKeysInOrderAndDropsWhatIsTypedIntoAFullBuffer) {
  machine::Keyboard keyboard;
  for (int i = 0; i < 15; ++i) {
    EXPECT_TRUE(keyboard.Type({static_cast<std::uint8_t>('a' + i), 0}));
  }
  EXPECT_FALSE(keyboard.Type({'z', 0}));
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(keyboard.Take()->character, 'a' + i);
  }
  EXPECT_FALSE(keyboard.Take());
  // The ring goes round: after draining, the buffer takes 15 again.
  for (int i = 0; i < 15; ++i) {
    EXPECT_TRUE(keyboard.Type({'q', 0x10}));
  }
  EXPECT_FALSE(keyboard.Type({'q', 0x10}));
}

TEST(BiosKeys, CharacterAndScanCodesAsIntHex16GivesThem) {
  struct Case {
    const char* name;
    BiosKey key;
  };
  const Case named[] = {
      {"Esc", {0x1B, 0x01}},  {"enter", {0x0D, 0x1C}},     {"SPACE", {0x20, 0x39}},
      {"Up", {0x00, 0x48}},   {"Down", {0x00, 0x50}},      {"F1", {0x00, 0x3B}},
      {"F10", {0x00, 0x44}},  {"F12", {0x00, 0x86}},       {"Ctrl-C", {0x03, 0x2E}},
      {"Ctrl-Break", {0, 0}}, {"Backspace", {0x08, 0x0E}},
  };
  for (const Case& c : named) {
    EXPECT_EQ(KeyForName(c.name), c.key) << c.name;
  }
  EXPECT_FALSE(KeyForName("F13"));
  EXPECT_EQ(machine::KeyForCharacter('K'), (BiosKey{'K', 0x25}));
  EXPECT_EQ(machine::KeyForCharacter('k'), (BiosKey{'k', 0x25}));
  EXPECT_EQ(machine::KeyForCharacter('X'), (BiosKey{'X', 0x2D}));
  EXPECT_EQ(machine::KeyForCharacter('?'), (BiosKey{'?', 0x35}));
  // Every printable character has a key.
  for (char c = 0x20; c < 0x7F; ++c) {
    EXPECT_TRUE(machine::KeyForCharacter(c)) << c;
  }
}

TEST(KeyReads, PollGivesKeyTextsAndWaitGivesTheCharacterCodeOnly) {
  testing_support::PcFixture f;
  EXPECT_EQ(f.pc->KeyPoll(), "");
  f.host.pending = {*KeyForName("Enter"),  *KeyForName("Esc"),        *KeyForName("Up"),
                    *KeyForName("Ctrl-C"), *KeyForName("Ctrl-Break"), *KeyForName("F5")};
  EXPECT_EQ(f.pc->KeyPoll(), "\r");
  EXPECT_EQ(f.pc->KeyPoll(), "\x1B");
  EXPECT_EQ(f.pc->KeyPoll(), std::string("\0\x48", 2));
  EXPECT_EQ(f.pc->KeyPoll(), "\x03");
  EXPECT_EQ(f.pc->KeyPoll(), std::string("\0\0", 2));
  EXPECT_EQ(f.pc->KeyWait(), std::string(1, '\0'));  // F5: the scan code is dropped
  EXPECT_EQ(f.pc->KeyPoll(), "");
}

TEST(KeyReads, AWaitIdlesInVirtualTimeUntilAKeyArrives) {
  testing_support::PcFixture f;
  const std::uint64_t before = f.pc->clock().now_ns();
  EXPECT_EQ(f.pc->KeyWait(), "\r");
  EXPECT_EQ(f.host.idles, 3);
  EXPECT_EQ(f.pc->clock().now_ns(), before + 3'000'000);
}

}  // namespace
