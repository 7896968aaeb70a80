#include "host/terminal/terminal_input.h"

#include <array>
#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>

#include "machine/bios_keys.h"

namespace host {
namespace {

constexpr char kEsc = 0x1B;
constexpr char kSwitchOff = 0x1C;  // Ctrl+\ .

// The keys of CSI sequences ending in "~", by their first parameter (xterm, and rxvt's 7 and 8).
struct TildeKey {
  int number;
  const char* key;
};
constexpr std::array<TildeKey, 20> kTildeKeys{{
    {1, "Home"}, {2, "Ins"}, {3, "Del"}, {4, "End"},  {5, "PgUp"}, {6, "PgDn"}, {7, "Home"},
    {8, "End"},  {11, "F1"}, {12, "F2"}, {13, "F3"},  {14, "F4"},  {15, "F5"},  {17, "F6"},
    {18, "F7"},  {19, "F8"}, {20, "F9"}, {21, "F10"}, {23, "F11"}, {24, "F12"},
}};

// The keys of CSI and SS3 sequences by their final byte.
struct FinalKey {
  char final;
  const char* key;
};
constexpr std::array<FinalKey, 12> kFinalKeys{{
    {'A', "Up"},
    {'B', "Down"},
    {'C', "Right"},
    {'D', "Left"},
    {'H', "Home"},
    {'F', "End"},
    {'E', "Keypad5"},  // the keypad's 5 with NumLock off (xterm's Begin)
    {'P', "F1"},
    {'Q', "F2"},
    {'R', "F3"},
    {'S', "F4"},
    {'Z', "Shift-Tab"},  // the back tab
}};

// The keys that send a control byte of their own.
struct ByteKey {
  char byte;
  const char* key;
};
constexpr std::array<ByteKey, 5> kByteKeys{{
    {0x0D, "Enter"},
    {0x0A, "Enter"},
    {0x09, "Tab"},
    {0x7F, "Backspace"},
    {0x08, "Backspace"},
}};

// A byte on its own (modifiers.alt: after an ESC, which is how a terminal sends Alt and a key).
std::optional<machine::BiosKey> KeyForByte(char byte, machine::Modifiers modifiers = {}) {
  for (const ByteKey& k : kByteKeys) {
    if (k.byte == byte) {
      return machine::KeyForName(k.key, modifiers);
    }
  }
  if (modifiers.alt) {
    return machine::AltKeyForCharacter(byte);
  }
  // A terminal sends Ctrl and a key as the key's character 0x40 below (Ctrl-A 01, Ctrl-[ ESC,
  // Ctrl-2 and Ctrl-Space the NUL, as Ctrl-@).
  if (byte >= 0x00 && byte < 0x20) {
    return machine::CtrlKeyForCharacter(static_cast<char>(byte + 0x40));
  }
  return machine::KeyForCharacter(byte);
}

// The parameters "1;5" of a sequence as numbers; an empty one is 1, as ECMA-48 defaults it.
std::vector<int> Parameters(std::string_view text) {
  std::vector<int> numbers;
  while (true) {
    const std::size_t end = std::min(text.find(';'), text.size());
    int number = 1;
    std::from_chars(text.data(), text.data() + end, number);
    numbers.push_back(number);
    if (end == text.size()) {
      return numbers;
    }
    text.remove_prefix(end + 1);
  }
}

// xterm's modifier parameter: 1 plus a mask of Shift 1, Alt 2, Ctrl 4 (Meta 8 as Alt).
machine::Modifiers ModifiersOf(int parameter) {
  const int mask = parameter - 1;
  return {(mask & 1) != 0, (mask & 4) != 0, (mask & 10) != 0};
}

// The key a whole CSI or SS3 sequence stands for, if the BIOS has one.
std::optional<machine::BiosKey> KeyForSequence(char introducer, std::string_view parameters,
                                               std::string_view intermediates, char final) {
  if (!intermediates.empty() ||
      (!parameters.empty() && !std::isdigit(parameters.front()) && parameters.front() != ';')) {
    return std::nullopt;  // private modes and the like: no key
  }
  const std::vector<int> numbers = Parameters(parameters);
  const machine::Modifiers modifiers =
      numbers.size() > 1 ? ModifiersOf(numbers[1]) : machine::Modifiers{};
  if (final == '~' && introducer == '[') {
    for (const TildeKey& k : kTildeKeys) {
      if (k.number == numbers[0]) {
        return machine::KeyForName(k.key, modifiers);
      }
    }
    return std::nullopt;
  }
  for (const FinalKey& k : kFinalKeys) {
    if (k.final == final) {
      return machine::KeyForName(k.key, modifiers);
    }
  }
  return std::nullopt;
}

// The length of the sequence at the start of text, which starts with ESC [ or ESC O, or 0 when
// it is not complete yet.
std::size_t SequenceLength(std::string_view text) {
  std::size_t at = 2;
  if (text[1] == '[' && text.size() > 2 && text[2] == '[') {
    return text.size() > 3 ? 4 : 0;  // the Linux console's F1-F5: ESC [ [ A .. E
  }
  while (at < text.size() && text[at] >= 0x20 && text[at] <= 0x3F) {
    ++at;
  }
  return at < text.size() ? at + 1 : 0;
}

}  // namespace

TerminalKeys TerminalInput::Feed(const std::string& bytes, bool idle) {
  pending_ += bytes;
  TerminalKeys out;
  std::size_t at = 0;
  const auto type = [&out](std::optional<machine::BiosKey> key) {
    if (key) {
      out.keys.push_back(*key);
    }
  };
  while (at < pending_.size()) {
    const std::string_view rest = std::string_view(pending_).substr(at);
    const char byte = rest[0];
    if (byte == kSwitchOff) {
      out.switch_off = true;
      ++at;
      continue;
    }
    if (byte != kEsc) {
      type(KeyForByte(byte));
      ++at;
      continue;
    }
    if (rest.size() == 1) {
      if (!idle) {
        break;  // the start of a sequence, or Esc: the next read tells
      }
      type(machine::KeyForName("Esc"));
      ++at;
      continue;
    }
    if (rest[1] == '[' || rest[1] == 'O') {
      const std::size_t length = SequenceLength(rest);
      if (length == 0 && !idle) {
        break;  // wait for the rest of the sequence
      }
      if (length > 0) {
        if (rest[1] == '[' && rest[2] == '[') {
          type(machine::KeyForName(std::string("F") + static_cast<char>('1' + rest[3] - 'A')));
        } else {
          // Parameter bytes first, then intermediate bytes, then the final byte.
          std::string_view inner = rest.substr(2, length - 3);
          std::size_t split = 0;
          while (split < inner.size() && inner[split] >= 0x30) {
            ++split;
          }
          type(KeyForSequence(rest[1], inner.substr(0, split), inner.substr(split),
                              rest[length - 1]));
        }
        at += length;
        continue;
      }
      // ESC [ or ESC O with nothing after it: Alt and that key.
    }
    if (rest[1] == kEsc || rest[1] == kSwitchOff) {
      // Esc twice: the first of them; Esc and Ctrl+\: the Esc, and the switch is still heard.
      type(machine::KeyForName("Esc"));
      ++at;
      continue;
    }
    type(KeyForByte(rest[1], {.alt = true}));  // Alt and a key, or nothing the BIOS has
    at += 2;
  }
  pending_.erase(0, at);
  return out;
}

}  // namespace host
