// The 101-key keyboard's keys as INT 16h gives them, for the tests: every key with no
// modifier, Shift, Ctrl and Alt held (NumLock and CapsLock off), and Alt with Shift on the keys
// that type characters. Made from the BIOS's documented tables, not from the code under test:
// IBM, "Personal System/2 and Personal Computer BIOS Interface Technical Reference", keyboard
// services (INT 16h) and its table of character codes and extended codes; the same figures in
// Ralf Brown's Interrupt List (INT 16h, "keyboard scan codes") and in W. C. Parke, "Scan Codes
// and Keyboard Character Codes" (1988). Each word is written as the tables write it, AH (the
// scan code) then AL (the character code), in the form of the plain read (the enhanced read's
// E0 prefix of the grey keys given as 00), with the enhanced keyboard's own codes (F11, F12,
// Ctrl+Up, Alt+Esc, the keypad with Ctrl and Alt) included. Alt is tested before Ctrl and Ctrl
// before Shift, so Alt+Shift and a key is Alt and the key.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "machine/keyboard.h"

namespace testing_support {

inline constexpr int kNoKey = -1;  // the BIOS gives nothing

struct PcKeyRow {
  const char* key;  // its name among the keyboard's keys: "1", "a", "Keypad7", "F11", "Esc"
  int normal;
  int shift;
  int ctrl;
  int alt;
};

// clang-format off
inline constexpr PcKeyRow kPcKeyRows[] = {
    // key            normal  shift   ctrl    alt
    {"Esc",          0x011B, 0x011B, 0x011B, 0x0100},
    {"F1",           0x3B00, 0x5400, 0x5E00, 0x6800},
    {"F2",           0x3C00, 0x5500, 0x5F00, 0x6900},
    {"F3",           0x3D00, 0x5600, 0x6000, 0x6A00},
    {"F4",           0x3E00, 0x5700, 0x6100, 0x6B00},
    {"F5",           0x3F00, 0x5800, 0x6200, 0x6C00},
    {"F6",           0x4000, 0x5900, 0x6300, 0x6D00},
    {"F7",           0x4100, 0x5A00, 0x6400, 0x6E00},
    {"F8",           0x4200, 0x5B00, 0x6500, 0x6F00},
    {"F9",           0x4300, 0x5C00, 0x6600, 0x7000},
    {"F10",          0x4400, 0x5D00, 0x6700, 0x7100},
    {"F11",          0x8500, 0x8700, 0x8900, 0x8B00},
    {"F12",          0x8600, 0x8800, 0x8A00, 0x8C00},
    {"PrtSc",        kNoKey, kNoKey, 0x7200, kNoKey},
    {"ScrollLock",   kNoKey, kNoKey, 0x0000, kNoKey},  // Ctrl: Break, as on the PC/AT
    {"Pause",        kNoKey, kNoKey, 0x0000, kNoKey},  // Ctrl: Break
    {"`",            0x2960, 0x297E, kNoKey, 0x2900},
    {"1",            0x0231, 0x0221, kNoKey, 0x7800},
    {"2",            0x0332, 0x0340, 0x0300, 0x7900},
    {"3",            0x0433, 0x0423, kNoKey, 0x7A00},
    {"4",            0x0534, 0x0524, kNoKey, 0x7B00},
    {"5",            0x0635, 0x0625, kNoKey, 0x7C00},
    {"6",            0x0736, 0x075E, 0x071E, 0x7D00},
    {"7",            0x0837, 0x0826, kNoKey, 0x7E00},
    {"8",            0x0938, 0x092A, kNoKey, 0x7F00},
    {"9",            0x0A39, 0x0A28, kNoKey, 0x8000},
    {"0",            0x0B30, 0x0B29, kNoKey, 0x8100},
    {"-",            0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    {"=",            0x0D3D, 0x0D2B, kNoKey, 0x8300},
    {"Backspace",    0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {"Tab",          0x0F09, 0x0F00, 0x9400, 0xA500},
    {"q",            0x1071, 0x1051, 0x1011, 0x1000},
    {"w",            0x1177, 0x1157, 0x1117, 0x1100},
    {"e",            0x1265, 0x1245, 0x1205, 0x1200},
    {"r",            0x1372, 0x1352, 0x1312, 0x1300},
    {"t",            0x1474, 0x1454, 0x1414, 0x1400},
    {"y",            0x1579, 0x1559, 0x1519, 0x1500},
    {"u",            0x1675, 0x1655, 0x1615, 0x1600},
    {"i",            0x1769, 0x1749, 0x1709, 0x1700},
    {"o",            0x186F, 0x184F, 0x180F, 0x1800},
    {"p",            0x1970, 0x1950, 0x1910, 0x1900},
    {"[",            0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},
    {"]",            0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},
    {"\\",           0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},
    {"a",            0x1E61, 0x1E41, 0x1E01, 0x1E00},
    {"s",            0x1F73, 0x1F53, 0x1F13, 0x1F00},
    {"d",            0x2064, 0x2044, 0x2004, 0x2000},
    {"f",            0x2166, 0x2146, 0x2106, 0x2100},
    {"g",            0x2267, 0x2247, 0x2207, 0x2200},
    {"h",            0x2368, 0x2348, 0x2308, 0x2300},
    {"j",            0x246A, 0x244A, 0x240A, 0x2400},
    {"k",            0x256B, 0x254B, 0x250B, 0x2500},
    {"l",            0x266C, 0x264C, 0x260C, 0x2600},
    {";",            0x273B, 0x273A, kNoKey, 0x2700},
    {"'",            0x2827, 0x2822, kNoKey, 0x2800},
    {"Enter",        0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {"z",            0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},
    {"x",            0x2D78, 0x2D58, 0x2D18, 0x2D00},
    {"c",            0x2E63, 0x2E43, 0x2E03, 0x2E00},
    {"v",            0x2F76, 0x2F56, 0x2F16, 0x2F00},
    {"b",            0x3062, 0x3042, 0x3002, 0x3000},
    {"n",            0x316E, 0x314E, 0x310E, 0x3100},
    {"m",            0x326D, 0x324D, 0x320D, 0x3200},
    {",",            0x332C, 0x333C, kNoKey, 0x3300},
    {".",            0x342E, 0x343E, kNoKey, 0x3400},
    {"/",            0x352F, 0x353F, kNoKey, 0x3500},
    {"Space",        0x3920, 0x3920, 0x3920, 0x3920},
    // The grey keys (Shift changes nothing).
    {"Ins",          0x5200, 0x5200, 0x9200, 0xA200},
    {"Home",         0x4700, 0x4700, 0x7700, 0x9700},
    {"PgUp",         0x4900, 0x4900, 0x8400, 0x9900},
    {"Del",          0x5300, 0x5300, 0x9300, 0xA300},
    {"End",          0x4F00, 0x4F00, 0x7500, 0x9F00},
    {"PgDn",         0x5100, 0x5100, 0x7600, 0xA100},
    {"Up",           0x4800, 0x4800, 0x8D00, 0x9800},
    {"Left",         0x4B00, 0x4B00, 0x7300, 0x9B00},
    {"Down",         0x5000, 0x5000, 0x9100, 0xA000},
    {"Right",        0x4D00, 0x4D00, 0x7400, 0x9D00},
    // The keypad, NumLock off: Shift types the digits; Alt and a digit key spells a character
    // code in decimal, no key word of its own.
    {"Keypad/",      0x352F, 0x352F, 0x9500, 0xA400},
    {"Keypad*",      0x372A, 0x372A, 0x9600, 0x3700},
    {"Keypad-",      0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    {"Keypad7",      0x4700, 0x4737, 0x7700, kNoKey},
    {"Keypad8",      0x4800, 0x4838, 0x8D00, kNoKey},
    {"Keypad9",      0x4900, 0x4939, 0x8400, kNoKey},
    {"Keypad+",      0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    {"Keypad4",      0x4B00, 0x4B34, 0x7300, kNoKey},
    {"Keypad5",      0x4C00, 0x4C35, 0x8F00, kNoKey},
    {"Keypad6",      0x4D00, 0x4D36, 0x7400, kNoKey},
    {"Keypad1",      0x4F00, 0x4F31, 0x7500, kNoKey},
    {"Keypad2",      0x5000, 0x5032, 0x9100, kNoKey},
    {"Keypad3",      0x5100, 0x5133, 0x7600, kNoKey},
    {"KeypadEnter",  0x1C0D, 0x1C0D, 0x1C0A, 0xA600},
    {"Keypad0",      0x5200, 0x5230, 0x9200, kNoKey},
    {"Keypad.",      0x5300, 0x532E, 0x9300, kNoKey},
};
// clang-format on

enum class Held { None, Shift, Ctrl, Alt, AltShift };

// One chord of the table: a key, what is held with it, and the key word the BIOS gives.
struct PcChord {
  std::string key;
  Held held;
  machine::BiosKey word;
  bool operator==(const PcChord&) const = default;
};

inline machine::BiosKey WordOf(int ah_al) {
  return {static_cast<std::uint8_t>(ah_al & 0xFF), static_cast<std::uint8_t>(ah_al >> 8)};
}

inline bool TypesCharacters(const char* key) {
  return std::string(key).size() == 1;
}

// Every chord of the table that has a key word, in the table's order.
inline std::vector<PcChord> PcChords() {
  std::vector<PcChord> chords;
  for (const PcKeyRow& row : kPcKeyRows) {
    const std::pair<Held, int> cells[] = {
        {Held::None, row.normal},
        {Held::Shift, row.shift},
        {Held::Ctrl, row.ctrl},
        {Held::Alt, row.alt},
        {Held::AltShift, TypesCharacters(row.key) ? row.alt : kNoKey}};
    for (const auto& [held, word] : cells) {
      if (word != kNoKey) {
        chords.push_back({row.key, held, WordOf(word)});
      }
    }
  }
  return chords;
}

inline std::string HeldName(Held held) {
  constexpr const char* kNames[] = {"", "Shift+", "Ctrl+", "Alt+", "Alt+Shift+"};
  return kNames[static_cast<int>(held)];
}

// "Ctrl+Keypad/ 95/00", for the tests' messages.
inline std::string Describe(const PcChord& chord) {
  char word[8];
  std::snprintf(word, sizeof word, "%02X/%02X", chord.word.scan, chord.word.character);
  return HeldName(chord.held) + chord.key + " " + word;
}

// The trace's line of a key that a pass read: "key 4B", "key 00 48".
inline std::string KeyLine(machine::BiosKey word) {
  char line[16];
  if (word.character != 0) {
    std::snprintf(line, sizeof line, "key %02X", word.character);
  } else {
    std::snprintf(line, sizeof line, "key 00 %02X", word.scan);
  }
  return line;
}

// The chords typed into a live run, in runs of their own: a key that ends the demonstration
// (ESC's character, X) ends the main loop and the next ends the final wait, so each run ends
// with two of them, the others all in the first. The last run's second key is q where they
// are odd in number.
inline std::vector<std::vector<PcChord>> LiveRunsOf(const std::vector<PcChord>& chords) {
  std::vector<PcChord> others;
  std::vector<PcChord> ending;
  for (const PcChord& chord : chords) {
    (chord.word.character == 0x1B || chord.word.character == 'X' ? ending : others)
        .push_back(chord);
  }
  if (ending.size() % 2 == 1) {
    ending.push_back({"q", Held::None, {'q', 0x10}});
  }
  std::vector<std::vector<PcChord>> runs;
  for (std::size_t i = 0; i < ending.size(); i += 2) {
    runs.push_back(i == 0 ? others : std::vector<PcChord>{});
    runs.back().push_back(ending[i]);
    runs.back().push_back(ending[i + 1]);
  }
  return runs;
}

}  // namespace testing_support

namespace machine {

// A key word as the tables write it, in the tests' messages.
inline void PrintTo(const BiosKey& key, std::ostream* out) {
  char word[8];
  std::snprintf(word, sizeof word, "%02X/%02X", key.scan, key.character);
  *out << word;
}

}  // namespace machine
