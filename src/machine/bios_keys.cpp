#include "machine/bios_keys.h"

#include <array>
#include <cctype>

namespace machine {
namespace {

// Scan codes of set 1, as the BIOS puts them in the high byte of a key word.
struct CharacterKey {
  char plain;
  char shifted;
  std::uint8_t scan;
};

constexpr std::array<CharacterKey, 47> kCharacterKeys{{
    {'1', '!', 0x02}, {'2', '@', 0x03},  {'3', '#', 0x04}, {'4', '$', 0x05}, {'5', '%', 0x06},
    {'6', '^', 0x07}, {'7', '&', 0x08},  {'8', '*', 0x09}, {'9', '(', 0x0A}, {'0', ')', 0x0B},
    {'-', '_', 0x0C}, {'=', '+', 0x0D},  {'q', 'Q', 0x10}, {'w', 'W', 0x11}, {'e', 'E', 0x12},
    {'r', 'R', 0x13}, {'t', 'T', 0x14},  {'y', 'Y', 0x15}, {'u', 'U', 0x16}, {'i', 'I', 0x17},
    {'o', 'O', 0x18}, {'p', 'P', 0x19},  {'[', '{', 0x1A}, {']', '}', 0x1B}, {'a', 'A', 0x1E},
    {'s', 'S', 0x1F}, {'d', 'D', 0x20},  {'f', 'F', 0x21}, {'g', 'G', 0x22}, {'h', 'H', 0x23},
    {'j', 'J', 0x24}, {'k', 'K', 0x25},  {'l', 'L', 0x26}, {';', ':', 0x27}, {'\'', '"', 0x28},
    {'`', '~', 0x29}, {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F}, {'b', 'B', 0x30},  {'n', 'N', 0x31}, {'m', 'M', 0x32}, {',', '<', 0x33},
    {'.', '>', 0x34}, {'/', '?', 0x35},
}};

struct NamedKey {
  std::string_view name;
  BiosKey key;
};

constexpr std::array<NamedKey, 30> kNamedKeys{{
    {"Esc", {0x1B, 0x01}},
    {"Enter", {0x0D, 0x1C}},
    {"Space", {0x20, 0x39}},
    {"Tab", {0x09, 0x0F}},
    {"Backspace", {0x08, 0x0E}},
    {"Up", {0x00, 0x48}},
    {"Down", {0x00, 0x50}},
    {"Left", {0x00, 0x4B}},
    {"Right", {0x00, 0x4D}},
    {"Home", {0x00, 0x47}},
    {"End", {0x00, 0x4F}},
    {"PgUp", {0x00, 0x49}},
    {"PgDn", {0x00, 0x51}},
    {"Ins", {0x00, 0x52}},
    {"Del", {0x00, 0x53}},
    {"F1", {0x00, 0x3B}},
    {"F2", {0x00, 0x3C}},
    {"F3", {0x00, 0x3D}},
    {"F4", {0x00, 0x3E}},
    {"F5", {0x00, 0x3F}},
    {"F6", {0x00, 0x40}},
    {"F7", {0x00, 0x41}},
    {"F8", {0x00, 0x42}},
    {"F9", {0x00, 0x43}},
    {"F10", {0x00, 0x44}},
    {"F11", {0x00, 0x85}},
    {"F12", {0x00, 0x86}},
    {"Ctrl-C", {0x03, 0x2E}},
    // Ctrl-2 (Ctrl-@): the NUL character, which the BIOS gives as code 0 with the key's scan
    // code, so that it reads as an extended key.
    {"Ctrl-2", {0x00, 0x03}},
    // Ctrl-Break: the BIOS calls INT 1Bh and stores a zero word in the buffer.
    {"Ctrl-Break", {0x00, 0x00}},
}};

// The extended keys' scan codes with Shift, Ctrl and Alt held (0: the BIOS gives none; for the
// grey keys Shift changes nothing).
struct ModifiedKey {
  std::string_view name;
  std::uint8_t shift;
  std::uint8_t ctrl;
  std::uint8_t alt;
};

constexpr std::array<ModifiedKey, 23> kModifiedKeys{{
    {"Home", 0x47, 0x77, 0x97},
    {"Up", 0x48, 0x8D, 0x98},
    {"PgUp", 0x49, 0x84, 0x99},
    {"Left", 0x4B, 0x73, 0x9B},
    {"Right", 0x4D, 0x74, 0x9D},
    {"End", 0x4F, 0x75, 0x9F},
    {"Down", 0x50, 0x91, 0xA0},
    {"PgDn", 0x51, 0x76, 0xA1},
    {"Ins", 0x52, 0x92, 0xA2},
    {"Del", 0x53, 0x93, 0xA3},
    {"F1", 0x54, 0x5E, 0x68},
    {"F2", 0x55, 0x5F, 0x69},
    {"F3", 0x56, 0x60, 0x6A},
    {"F4", 0x57, 0x61, 0x6B},
    {"F5", 0x58, 0x62, 0x6C},
    {"F6", 0x59, 0x63, 0x6D},
    {"F7", 0x5A, 0x64, 0x6E},
    {"F8", 0x5B, 0x65, 0x6F},
    {"F9", 0x5C, 0x66, 0x70},
    {"F10", 0x5D, 0x67, 0x71},
    {"F11", 0x87, 0x89, 0x8B},
    {"F12", 0x88, 0x8A, 0x8C},
    // Print Screen has a key word with Ctrl alone (with Shift the BIOS prints the screen, with
    // Alt it is SysRq).
    {"PrtSc", 0x00, 0x72, 0x00},
}};

// The keypad, by its keys' names. With NumLock off its digit keys are the grey keys' Home, Up,
// ..., Del (and the 5 a key word of its own); with NumLock on, or Shift held, they type their
// digits with the keypad's scan codes. Ctrl gives the grey keys' Ctrl codes, and Alt and a
// digit key spells a character's code in decimal, which gives no key word of its own. The
// keypad's / and Enter are the main keys' as the plain read gives them (its E0 prefix dropped),
// but for their Ctrl and Alt codes.
struct KeypadKey {
  std::string_view name;
  BiosKey cursor;  // NumLock off; or the key's only character
  char digit;      // with NumLock on, or Shift held; 0 for the keys that have none
  std::optional<BiosKey> ctrl;
  std::optional<BiosKey> alt;
};

constexpr std::array<KeypadKey, 16> kKeypadKeys{{
    {"Keypad7", {0x00, 0x47}, '7', BiosKey{0x00, 0x77}, std::nullopt},
    {"Keypad8", {0x00, 0x48}, '8', BiosKey{0x00, 0x8D}, std::nullopt},
    {"Keypad9", {0x00, 0x49}, '9', BiosKey{0x00, 0x84}, std::nullopt},
    {"Keypad4", {0x00, 0x4B}, '4', BiosKey{0x00, 0x73}, std::nullopt},
    {"Keypad5", {0x00, 0x4C}, '5', BiosKey{0x00, 0x8F}, std::nullopt},
    {"Keypad6", {0x00, 0x4D}, '6', BiosKey{0x00, 0x74}, std::nullopt},
    {"Keypad1", {0x00, 0x4F}, '1', BiosKey{0x00, 0x75}, std::nullopt},
    {"Keypad2", {0x00, 0x50}, '2', BiosKey{0x00, 0x91}, std::nullopt},
    {"Keypad3", {0x00, 0x51}, '3', BiosKey{0x00, 0x76}, std::nullopt},
    {"Keypad0", {0x00, 0x52}, '0', BiosKey{0x00, 0x92}, std::nullopt},
    {"Keypad.", {0x00, 0x53}, '.', BiosKey{0x00, 0x93}, std::nullopt},
    {"Keypad/", {'/', 0x35}, 0, BiosKey{0x00, 0x95}, BiosKey{0x00, 0xA4}},
    {"Keypad*", {'*', 0x37}, 0, BiosKey{0x00, 0x96}, BiosKey{0x00, 0x37}},
    {"Keypad-", {'-', 0x4A}, 0, BiosKey{0x00, 0x8E}, BiosKey{0x00, 0x4A}},
    {"Keypad+", {'+', 0x4E}, 0, BiosKey{0x00, 0x90}, BiosKey{0x00, 0x4E}},
    {"KeypadEnter", {0x0D, 0x1C}, 0, BiosKey{0x0A, 0x1C}, BiosKey{0x00, 0xA6}},
}};

// The keys that type nothing but Ctrl-Break, with Ctrl: Pause (Break) and, as on the PC/AT's
// keyboard, Scroll Lock.
constexpr std::string_view kBreakKeys[] = {"Pause", "ScrollLock"};

// The named keys with a character, whose whole key word changes with Shift, Ctrl or Alt held on
// the enhanced keyboard's BIOS (Shift-Tab is the back tab, Ctrl-Enter a line feed).
struct ChordedCharacterKey {
  std::string_view name;
  BiosKey shift;
  BiosKey ctrl;
  BiosKey alt;
};

constexpr std::array<ChordedCharacterKey, 5> kChordedCharacterKeys{{
    {"Esc", {0x1B, 0x01}, {0x1B, 0x01}, {0x00, 0x01}},
    {"Enter", {0x0D, 0x1C}, {0x0A, 0x1C}, {0x00, 0x1C}},
    {"Backspace", {0x08, 0x0E}, {0x7F, 0x0E}, {0x00, 0x0E}},
    {"Tab", {0x00, 0x0F}, {0x00, 0x94}, {0x00, 0xA5}},
    {"Space", {0x20, 0x39}, {0x20, 0x39}, {0x20, 0x39}},  // the same with every shift key
}};

// Ctrl and the keys of the characters whose ASCII control codes a PC types besides the
// letters' (Ctrl-[ is ESC, Ctrl-6 is RS, as Ctrl-^), shifted or not. Ctrl-2 is the NUL, a
// named key.
struct CtrlCharacterKey {
  char plain;
  std::uint8_t character;
};
constexpr std::array<CtrlCharacterKey, 5> kCtrlCharacterKeys{{
    {'[', 0x1B},
    {'\\', 0x1C},
    {']', 0x1D},
    {'6', 0x1E},
    {'-', 0x1F},
}};

// How key names spell a shift key held with another.
struct ModifierName {
  std::string_view prefix;
  Modifiers modifiers;
};
constexpr std::array<ModifierName, 3> kModifierNames{{
    {"Shift-", {true, false, false}},
    {"Ctrl-", {false, true, false}},
    {"Alt-", {false, false, true}},
}};

// The characters whose keys have an Alt code, in the order names are found for them.
// "<" for the comma's key: a key script separates its items with commas.
constexpr std::string_view kAltCharacters = "abcdefghijklmnopqrstuvwxyz1234567890-=[];'`\\<./";

// Alt and the keys of the top row from 1 to =, scan codes 0x02 .. 0x0D, give codes of their own,
// 0x78 .. 0x83.
constexpr std::uint8_t kTopRowFirst = 0x02;
constexpr std::uint8_t kTopRowLast = 0x0D;
constexpr std::uint8_t kAltTopRowFirst = 0x78;

// The lookups are kept out of line: inlined, each loop over a table would be unrolled at every
// call, which the page's module pays for in its size.
[[gnu::noinline]] const KeypadKey* KeypadKeyNamed(std::string_view name) {
  for (const KeypadKey& k : kKeypadKeys) {
    if (SameKeyName(k.name, name)) {
      return &k;
    }
  }
  return nullptr;
}

// A keypad key with shift keys held, by the BIOS's rules (Alt first, then Ctrl, then NumLock
// and Shift).
[[gnu::noinline]] std::optional<BiosKey> KeypadKeyWith(const KeypadKey& k, Modifiers modifiers) {
  if (modifiers.alt) {
    return k.alt;
  }
  if (modifiers.ctrl) {
    return k.ctrl;
  }
  if (k.digit != 0 && modifiers.num_lock != modifiers.shift) {
    return BiosKey{static_cast<std::uint8_t>(k.digit), k.cursor.scan};
  }
  return k.cursor;
}

// The character key that types a character (either of its two).
[[gnu::noinline]] const CharacterKey* CharacterKeyOf(char character) {
  for (const CharacterKey& k : kCharacterKeys) {
    if (k.plain == character || k.shifted == character) {
      return &k;
    }
  }
  return nullptr;
}

}  // namespace

std::optional<BiosKey> KeyForCharacter(char character) {
  if (character == ' ') {
    return BiosKey{0x20, 0x39};
  }
  if (const CharacterKey* k = CharacterKeyOf(character)) {
    return BiosKey{static_cast<std::uint8_t>(character), k->scan};
  }
  return std::nullopt;
}

std::optional<BiosKey> KeyForCtrlLetter(char letter) {
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  if (lower < 'a' || lower > 'z') {
    return std::nullopt;
  }
  return BiosKey{static_cast<std::uint8_t>(lower - 'a' + 1), KeyForCharacter(lower)->scan};
}

std::optional<BiosKey> CtrlKeyForCharacter(char character) {
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
  if (lower >= 'a' && lower <= 'z') {
    return KeyForCtrlLetter(lower);
  }
  if (character == ' ') {
    return KeyForName("Space");
  }
  const std::optional<BiosKey> key = KeyForCharacter(character);
  if (!key) {
    return std::nullopt;
  }
  if (key->scan == KeyForCharacter('2')->scan) {
    return KeyForName("Ctrl-2");
  }
  for (const CtrlCharacterKey& k : kCtrlCharacterKeys) {
    if (KeyForCharacter(k.plain)->scan == key->scan) {
      return BiosKey{k.character, key->scan};
    }
  }
  return std::nullopt;  // Ctrl and the other keys: the BIOS gives nothing
}

std::optional<BiosKey> KeyForAltLetter(char letter) {
  const std::optional<BiosKey> ctrl = KeyForCtrlLetter(letter);
  if (!ctrl) {
    return std::nullopt;
  }
  return BiosKey{0x00, ctrl->scan};
}

std::vector<std::string_view> KeyNames() {
  std::vector<std::string_view> names;
  for (const NamedKey& k : kNamedKeys) {
    names.push_back(k.name);
  }
  // The keypad's keys whose key words are theirs alone (with NumLock off).
  for (const KeypadKey& k : kKeypadKeys) {
    if (!NameOfKey(k.cursor) || *NameOfKey(k.cursor) == k.name) {
      names.push_back(k.name);
    }
  }
  return names;
}

std::optional<BiosKey> KeyForName(std::string_view name) {
  for (const NamedKey& k : kNamedKeys) {
    if (SameKeyName(k.name, name)) {
      return k.key;
    }
  }
  if (const KeypadKey* k = KeypadKeyNamed(name)) {
    return k->cursor;
  }
  for (const ModifierName& m : kModifierNames) {
    if (name.size() <= m.prefix.size() ||
        !SameKeyName(name.substr(0, m.prefix.size()), m.prefix)) {
      continue;
    }
    const std::string_view rest = name.substr(m.prefix.size());
    if (rest.size() == 1) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(rest[0])));
      if (m.modifiers.alt) {
        return AltKeyForCharacter(c);
      }
      if (m.modifiers.ctrl) {
        return CtrlKeyForCharacter(c);
      }
      return std::nullopt;
    }
    for (const ModifiedKey& k : kModifiedKeys) {
      if (SameKeyName(k.name, rest)) {
        return KeyForName(k.name, m.modifiers);
      }
    }
    for (const ChordedCharacterKey& k : kChordedCharacterKeys) {
      if (SameKeyName(k.name, rest)) {
        return KeyForName(k.name, m.modifiers);
      }
    }
    if (const KeypadKey* k = KeypadKeyNamed(rest)) {
      return KeypadKeyWith(*k, m.modifiers);
    }
  }
  return std::nullopt;
}

std::optional<std::string> NameOfKey(BiosKey key) {
  for (const NamedKey& k : kNamedKeys) {
    if (k.key == key) {
      return std::string(k.name);
    }
  }
  for (const ModifierName& m : kModifierNames) {
    for (const ModifiedKey& k : kModifiedKeys) {
      if (KeyForName(k.name, m.modifiers) == key) {
        return std::string(m.prefix) + std::string(k.name);
      }
    }
    for (const ChordedCharacterKey& k : kChordedCharacterKeys) {
      if (KeyForName(k.name, m.modifiers) == key) {
        return std::string(m.prefix) + std::string(k.name);
      }
    }
  }
  for (const ModifierName& m : kModifierNames) {
    for (const KeypadKey& k : kKeypadKeys) {
      // (Shift and the keypad's / is the / that it types without.)
      if (KeypadKeyWith(k, m.modifiers) == key && key != k.cursor) {
        return std::string(m.prefix) + std::string(k.name);
      }
    }
  }
  for (const char c : kAltCharacters) {
    if (AltKeyForCharacter(c) == key) {
      return "Alt-" + std::string(1, c);
    }
  }
  if (key.character >= 1 && key.character <= 26 &&
      KeyForCharacter(static_cast<char>('a' + key.character - 1))->scan == key.scan) {
    return "Ctrl-" + std::string(1, static_cast<char>('A' + key.character - 1));
  }
  for (const CtrlCharacterKey& k : kCtrlCharacterKeys) {
    if (CtrlKeyForCharacter(k.plain) == key) {
      return "Ctrl-" + std::string(1, k.plain);
    }
  }
  for (char c = '!'; c <= '~'; ++c) {
    if (KeyForCharacter(c) == key) {
      return std::string(1, c);
    }
  }
  for (const KeypadKey& k : kKeypadKeys) {
    if (k.cursor == key) {
      return std::string(k.name);
    }
  }
  return std::nullopt;
}

std::optional<BiosKey> KeyForName(std::string_view name, Modifiers modifiers) {
  if (modifiers.ctrl && modifiers.alt) {
    return std::nullopt;  // the BIOS has no codes for Ctrl and Alt together
  }
  if (const KeypadKey* k = KeypadKeyNamed(name)) {
    return KeypadKeyWith(*k, modifiers);
  }
  if (name.size() == 1) {
    const char c = name[0];
    const CharacterKey* k = CharacterKeyOf(c);
    if (modifiers.alt) {
      return AltKeyForCharacter(c);
    }
    if (modifiers.ctrl) {
      return CtrlKeyForCharacter(c);
    }
    if (modifiers.shift && k != nullptr) {
      return KeyForCharacter(k->shifted);
    }
    return KeyForCharacter(c);
  }
  for (const std::string_view key : kBreakKeys) {
    if (SameKeyName(key, name)) {
      return modifiers.ctrl ? KeyForName("Ctrl-Break") : std::nullopt;
    }
  }
  if (!modifiers.shift && !modifiers.ctrl && !modifiers.alt) {
    return KeyForName(name);
  }
  for (const ModifiedKey& k : kModifiedKeys) {
    if (SameKeyName(k.name, name)) {
      const std::uint8_t scan = modifiers.alt ? k.alt : modifiers.ctrl ? k.ctrl : k.shift;
      return scan != 0 ? std::optional(BiosKey{0x00, scan}) : std::nullopt;
    }
  }
  for (const ChordedCharacterKey& k : kChordedCharacterKeys) {
    if (SameKeyName(k.name, name)) {
      return modifiers.alt ? k.alt : modifiers.ctrl ? k.ctrl : k.shift;
    }
  }
  return std::nullopt;
}

std::optional<BiosKey> AltKeyForCharacter(char character) {
  if (character == ' ') {
    return KeyForName("Space");  // Alt-Space is the space bar's own key word
  }
  const CharacterKey* k = CharacterKeyOf(character);
  if (k == nullptr) {
    return std::nullopt;
  }
  if (k->scan >= kTopRowFirst && k->scan <= kTopRowLast) {
    return BiosKey{0x00, static_cast<std::uint8_t>(kAltTopRowFirst + k->scan - kTopRowFirst)};
  }
  return BiosKey{0x00, k->scan};
}

bool SameKeyName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace machine
