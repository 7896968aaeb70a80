// The keys of a US-layout PC keyboard as the BIOS reports them: character code and scan code.
//
// Sources: IBM, "Personal Computer AT Technical Reference" (scan code set 1, the BIOS's
// character codes, Ctrl-Break's zero word: documented). F11 and F12 (0x85, 0x86) and their
// chords, Alt+Esc (00/01), the keypad's 5 with NumLock off (00/4C) and the keypad's keys with
// Ctrl and Alt (Ctrl-Keypad/ 00/95, Alt-Keypad* 00/37, Alt-KeypadEnter 00/A6) are the enhanced
// keyboard's codes as INT 16h function 10h gives them (IBM, "Personal System/2 and Personal
// Computer BIOS Interface Technical Reference": documented), the E0 of its grey keys as 00;
// that the plain read gives them too is assumed, as many BIOSes do.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/keyboard.h"

namespace machine {

// The key that types a printable character 0x20..0x7E, shifted where the character needs it.
std::optional<BiosKey> KeyForCharacter(char character);

// Ctrl and a letter (either case): the letter's control code (Ctrl-C is 03) with its scan code.
std::optional<BiosKey> KeyForCtrlLetter(char letter);
// Ctrl and the key of a printable character, shifted or not: a letter's control code, Ctrl-[
// 1B/1A, Ctrl-\ 1C/2B, Ctrl-] 1D/1B, Ctrl-6 1E/07, Ctrl-- 1F/0C, Ctrl-2 00/03, Ctrl-Space
// 20/39; nothing for the keys the BIOS has no Ctrl code for (Ctrl-1, Ctrl-;).
std::optional<BiosKey> CtrlKeyForCharacter(char character);
// Alt and a letter (either case): code 0 with the letter's scan code.
std::optional<BiosKey> KeyForAltLetter(char letter);

// A key by name, case-insensitive: Esc, Enter, Space, Tab, Backspace, Up, Down, Left, Right,
// Home, End, PgUp, PgDn, Ins, Del, F1-F12, Ctrl-Break; the keypad's keys Keypad0-Keypad9,
// Keypad., Keypad/, Keypad*, Keypad-, Keypad+ and KeypadEnter as NumLock off gives them
// (Keypad7 is Home, Keypad5 00/4C); Ctrl- and a character's key (Ctrl-C, Ctrl-[, Ctrl-2, as
// CtrlKeyForCharacter); Shift-, Ctrl- or Alt- and one of the keys without a character that the
// BIOS has such a code for (Ctrl-Up, Shift-F5, Alt-Del, Ctrl-PrtSc), of Esc, Enter, Backspace,
// Tab, Space (Shift-Tab, Ctrl-Enter) or of a keypad key (Shift-Keypad7 types the keypad's 7,
// Ctrl-Keypad5, Alt-Keypad/); Alt- and a character's key (Alt-k, Alt-1).
std::optional<BiosKey> KeyForName(std::string_view name);

// The names of the named keys (Esc, Enter, ..., F12, Ctrl-C, Ctrl-Break, Keypad5, Keypad*, ...:
// the keypad's keys whose key words are theirs alone), in the tables' order: the help and the
// documents list them as these tables do.
std::vector<std::string_view> KeyNames();

// The name of a key as a key script gives it, which KeyForName or (a printable character's key,
// space aside) KeyForCharacter reads back to the same key; nothing for a key word no key
// gives.
std::optional<std::string> NameOfKey(BiosKey key);

// The shift keys held with another, and NumLock, which the BIOS keeps with them (its shift
// flags at 0040:0017).
struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool num_lock = false;
  bool operator==(const Modifiers&) const = default;
};

// A key of the keyboard pressed with shift keys held, as the enhanced keyboard's BIOS reports
// it, Alt before Ctrl before Shift. The key is a named key (Esc, Up, F11, ...), a keypad key
// (Keypad7, Keypad/, KeypadEnter), PrtSc, ScrollLock or Pause, or a character key by either of
// its characters ("1" or "!"). For the keys without a character (an arrow, Home, Ins, F1-F12,
// ...) 0 and a scan code of its own for Ctrl or Alt (and Shift with the function keys); Esc,
// Enter, Backspace and Tab with their chords' own codes (Shift-Tab 00/0F, Ctrl-Enter 0A/1C,
// ...); a keypad key by NumLock and Shift (Keypad7 is 00/47, or the digit 37/47), Ctrl and Alt
// (Ctrl-Keypad/ 00/95, Alt-Keypad* 00/37); Ctrl and Pause or Scroll Lock Ctrl-Break; a
// character key as typed, shifted, or as CtrlKeyForCharacter and AltKeyForCharacter give it;
// nothing for a combination it has no code for (Ctrl and Alt together among them).
std::optional<BiosKey> KeyForName(std::string_view name, Modifiers modifiers);
// Alt and the key of a printable character, shifted or not: 0 and the key's scan code, but for
// the top row's keys from 1 to =, which have codes of their own (0x78-0x83, Alt-! is Alt-1),
// and the space bar, which gives 20/39 as without Alt.
std::optional<BiosKey> AltKeyForCharacter(char character);
// Whether two key names are one: a key script's names are taken whatever their case ("esc",
// "F5", "keypad7").
bool SameKeyName(std::string_view a, std::string_view b);

}  // namespace machine
