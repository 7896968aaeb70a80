#include <gtest/gtest.h>

#include "host/plan/key_script_syntax.h"
#include "machine/bios_keys.h"

namespace {

using host::Moment;
using host::ParseKeyScript;

TEST(KeyScript, ParsesPassesTimesCharactersAndNames) {
  const host::KeyScript script =
      ParseKeyScript("p1:K,2.5s:enter,300ms:x,p9:X,1s:,,p2::\np3:Ctrl-C");
  ASSERT_EQ(script.keys.size(), 7u);
  const struct {
    Moment when;
    std::uint8_t character;
  } expected[] = {
      {Moment::Pass(1), 'K'},
      {Moment::Time(2'500'000'000), '\r'},
      {Moment::Time(300'000'000), 'x'},
      {Moment::Pass(9), 'X'},
      {Moment::Time(1'000'000'000), ','},
      {Moment::Pass(2), ':'},
      {Moment::Pass(3), 0x03},
  };
  for (std::size_t i = 0; i < script.keys.size(); ++i) {
    EXPECT_EQ(script.keys[i].when, expected[i].when) << i;
    EXPECT_EQ(script.keys[i].key.character, expected[i].character) << i;
  }
  EXPECT_TRUE(script.HasExitKey());
  EXPECT_FALSE(ParseKeyScript("p1:x,p2:k").HasExitKey());
  EXPECT_TRUE(ParseKeyScript("p1:esc").HasExitKey());
  EXPECT_TRUE(ParseKeyScript("p1:Ctrl-[").HasExitKey());  // ESC, as Esc types it
}

TEST(KeyScript, MalformedItemsAreNamedWithTheReason) {
  const std::pair<const char*, const char*> cases[] = {
      {"p1:K,p2", "item 2 'p2': expected WHEN:KEY"},
      {"p1:", "item 1 'p1:': no key after ':'"},
      {"p0:K", "item 1 'p0:K': 'p0' is pass 0, which reads no key (the first key read is p1)"},
      {"px:K", "item 1 'px:K': 'px' is not a pass number"},
      {"2.5:K", "item 1 '2.5:K': '2.5' is neither a pass (p12) nor a time (2.5s, 300ms)"},
      {"-1s:K", "item 1 '-1s:K': '-1s' is neither a pass (p12) nor a time (2.5s, 300ms)"},
      {"p3:Foo", "item 1 'p3:Foo': unknown key 'Foo'"},
      {"p3:\t", "item 1 'p3:\\x09': the key is not a printable character"},
  };
  for (const auto& [script, message] : cases) {
    try {
      ParseKeyScript(script);
      ADD_FAILURE() << script << " was accepted";
    } catch (const host::KeyScriptError& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
}

}  // namespace

namespace {

TEST(KeyScript, EveryKeyWithANameIsWrittenAndReadBackAsItself) {
  // Every extended code the BIOS gives, every control code with its letter's key.
  std::vector<machine::BiosKey> keys;
  for (int scan = 0; scan < 0x100; ++scan) {
    keys.push_back({0x00, static_cast<std::uint8_t>(scan)});
  }
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    keys.push_back(
        {static_cast<std::uint8_t>(letter - 'a' + 1), machine::KeyForCharacter(letter)->scan});
  }
  int named = 0;
  for (const machine::BiosKey key : keys) {
    if (const auto name = machine::NameOfKey(key)) {
      ++named;
      const host::KeyScript script = ParseKeyScript("p1:" + *name);
      ASSERT_EQ(script.keys.size(), 1u) << *name;
      EXPECT_EQ(script.keys[0].key, key) << *name;
    }
  }
  EXPECT_GT(named, 100);
  const host::KeyScript chords = ParseKeyScript("p1:alt-K,p2:CTRL-up,p3:Shift-F5,p4:shift-tab");
  EXPECT_EQ(chords.keys[2].key, (machine::BiosKey{0x00, 0x58}));
  EXPECT_EQ(chords.keys[3].key, (machine::BiosKey{0x00, 0x0F}));  // the back tab
}

}  // namespace
