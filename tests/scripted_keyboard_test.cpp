#include <gtest/gtest.h>

#include "host/plan/key_script_syntax.h"
#include "host/run/scripted_keyboard.h"

namespace {

using host::Moment;
using machine::KeyLook;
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
  host::ScriptedKeyboard typist(script, {});
  machine::Keyboard keyboard;
  typist.DeliverKeys(keyboard, KeyLook{KeyRead::Poll, 0, 1});
  EXPECT_EQ(Drain(keyboard), "a");
  typist.DeliverKeys(keyboard, KeyLook{KeyRead::Poll, 2'000'000, 2});
  EXPECT_EQ(Drain(keyboard), "ABbc");
  // The final wait idles until the next timed key, then Enter once none is left.
  typist.DeliverKeys(keyboard, KeyLook{KeyRead::Wait, 3'000'000, 2});
  EXPECT_TRUE(keyboard.empty());
  EXPECT_EQ(typist.IdleUntil(3'000'000), 5'000'000u);
  typist.DeliverKeys(keyboard, KeyLook{KeyRead::Wait, 5'000'000, 2});
  EXPECT_EQ(Drain(keyboard), "C");
  typist.DeliverKeys(keyboard, KeyLook{KeyRead::Wait, 5'000'000, 2});
  EXPECT_EQ(Drain(keyboard), "\r");
}

TEST(ScriptedKeyboard, TheStopKeyIsHeldUntilTheBufferHasRoomAndNeverDelaysTheFinalWait) {
  std::string script;
  for (int i = 0; i < 20; ++i) {
    script += "p1:k,";
  }
  host::ScriptedKeyboard typist(host::ParseKeyScript(script), {Moment::Pass(1)});
  machine::Keyboard keyboard;
  typist.DeliverKeys(keyboard, KeyLook{KeyRead::Poll, 0, 1});
  EXPECT_EQ(keyboard.count(), 15);  // five k dropped, and Esc found no room
  keyboard.Take();
  typist.DeliverKeys(keyboard, KeyLook{KeyRead::Poll, 0, 2});
  EXPECT_EQ(Drain(keyboard), std::string(14, 'k') + "\x1B");

  host::ScriptedKeyboard timed(host::KeyScript{}, {Moment::Time(30'000'000'000)});
  machine::Keyboard empty;
  timed.DeliverKeys(empty, KeyLook{KeyRead::Wait, 1'000, 0});
  EXPECT_EQ(Drain(empty), "\r");
}

}  // namespace
