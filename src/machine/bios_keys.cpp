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

constexpr std::array<NamedKey, 29> kNamedKeys{{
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
    // Ctrl-Break: the BIOS calls INT 1Bh and stores a zero word in the buffer.
    {"Ctrl-Break", {0x00, 0x00}},
}};

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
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

}  // namespace

std::optional<BiosKey> KeyForCharacter(char character) {
  if (character == ' ') {
    return BiosKey{0x20, 0x39};
  }
  for (const CharacterKey& k : kCharacterKeys) {
    if (k.plain == character || k.shifted == character) {
      return BiosKey{static_cast<std::uint8_t>(character), k.scan};
    }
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

std::optional<BiosKey> KeyForAltLetter(char letter) {
  const std::optional<BiosKey> ctrl = KeyForCtrlLetter(letter);
  if (!ctrl) {
    return std::nullopt;
  }
  return BiosKey{0x00, ctrl->scan};
}

std::optional<BiosKey> KeyForName(std::string_view name) {
  for (const NamedKey& k : kNamedKeys) {
    if (SameNameIgnoringCase(k.name, name)) {
      return k.key;
    }
  }
  return std::nullopt;
}

std::optional<std::string_view> NameOfKey(BiosKey key) {
  for (const NamedKey& k : kNamedKeys) {
    if (k.key == key) {
      return k.name;
    }
  }
  return std::nullopt;
}

}  // namespace machine
