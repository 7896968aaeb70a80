#include <gtest/gtest.h>

#include "host/scripted_keyboard.h"

namespace {

using machine::KeyRead;

std::string Drain(machine::Keyboard& keyboard) {
  std::string typed;
  while (const auto key = keyboard.Take()) {
    typed += key->character ? static_cast<char>(key->character) : '0';
  }
  return typed;
}

TEST(ScriptedKeyboard, TypesTimedKeysThenThePassesKeysInScriptOrder) {
  const host::KeyScript script = host::ParseKeyScript("p2:b,1ms:A,p2:c,p1:a,1ms:B,5ms:C");
  host::ScriptedKeyboard typist(script, std::nullopt, std::nullopt);
  machine::Keyboard keyboard;
  typist.DeliverKeys(keyboard, 0, KeyRead::Poll);  // pass 1
  EXPECT_EQ(Drain(keyboard), "a");
  typist.DeliverKeys(keyboard, 2'000'000, KeyRead::Poll);  // pass 2
  EXPECT_EQ(Drain(keyboard), "ABbc");
  // The final wait idles until the next timed key, then Enter once none is left.
  typist.DeliverKeys(keyboard, 3'000'000, KeyRead::Wait);
  EXPECT_TRUE(keyboard.empty());
  EXPECT_EQ(typist.IdleUntil(3'000'000), 5'000'000u);
  typist.DeliverKeys(keyboard, 5'000'000, KeyRead::Wait);
  EXPECT_EQ(Drain(keyboard), "C");
  typist.DeliverKeys(keyboard, 5'000'000, KeyRead::Wait);
  EXPECT_EQ(Drain(keyboard), "\r");
}

TEST(ScriptedKeyboard, TheStopKeyIsHeldUntilTheBufferHasRoomAndNeverDelaysTheFinalWait) {
  std::string script;
  for (int i = 0; i < 20; ++i) {
    script += "p1:k,";
  }
  host::ScriptedKeyboard typist(host::ParseKeyScript(script), 1, std::nullopt);
  machine::Keyboard keyboard;
  typist.DeliverKeys(keyboard, 0, KeyRead::Poll);
  EXPECT_EQ(keyboard.count(), 15);  // five k dropped, and Esc found no room
  keyboard.Take();
  typist.DeliverKeys(keyboard, 0, KeyRead::Poll);
  EXPECT_EQ(Drain(keyboard), std::string(14, 'k') + "\x1B");

  host::ScriptedKeyboard timed(host::KeyScript{}, std::nullopt, 30'000'000'000);
  machine::Keyboard empty;
  timed.DeliverKeys(empty, 1'000, KeyRead::Wait);
  EXPECT_EQ(Drain(empty), "\r");
}

}  // namespace
