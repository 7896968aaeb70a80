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
constexpr std::array<FinalKey, 11> kFinalKeys{{
    {'A', "Up"},
    {'B', "Down"},
    {'C', "Right"},
    {'D', "Left"},
    {'H', "Home"},
    {'F', "End"},
    {'E', "Keypad5"},  // xterm's Begin, the keypad's 5 with NumLock off
    {'P', "F1"},
    {'Q', "F2"},
    {'R', "F3"},
    {'S', "F4"},
}};

// The application keypad's SS3 sequences by their final byte (VT100, as xterm and tmux send
// them once the keypad is put in application mode).
constexpr std::array<FinalKey, 16> kApplicationKeypad{{
    {'p', "Keypad0"},
    {'q', "Keypad1"},
    {'r', "Keypad2"},
    {'s', "Keypad3"},
    {'t', "Keypad4"},
    {'u', "Keypad5"},
    {'v', "Keypad6"},
    {'w', "Keypad7"},
    {'x', "Keypad8"},
    {'y', "Keypad9"},
    {'n', "Keypad."},
    {'o', "Keypad/"},
    {'j', "Keypad*"},
    {'m', "Keypad-"},
    {'k', "Keypad+"},
    {'M', "KeypadEnter"},
}};

// Keys of the CSI u form by their numbers outside Unicode's characters.
struct NumberedKey {
  int number;
  const char* key;
};
// kitty's keyboard protocol ("Functional key definitions"): the keypad as it types its digits
// (KP_0 .. KP_DECIMAL) or its cursor keys, and the lock and print keys.
constexpr std::array<NumberedKey, 29> kKittyKeys{{
    {57399, "Keypad0"}, {57400, "Keypad1"}, {57401, "Keypad2"}, {57402, "Keypad3"},
    {57403, "Keypad4"}, {57404, "Keypad5"}, {57405, "Keypad6"}, {57406, "Keypad7"},
    {57407, "Keypad8"}, {57408, "Keypad9"}, {57409, "Keypad."}, {57410, "Keypad/"},
    {57411, "Keypad*"}, {57412, "Keypad-"}, {57413, "Keypad+"}, {57414, "KeypadEnter"},
    {57417, "Keypad4"}, {57418, "Keypad6"}, {57419, "Keypad8"}, {57420, "Keypad2"},
    {57421, "Keypad9"}, {57422, "Keypad3"}, {57423, "Keypad7"}, {57424, "Keypad1"},
    {57425, "Keypad0"}, {57426, "Keypad."}, {57427, "Keypad5"}, {57359, "ScrollLock"},
    {57361, "PrtSc"},
}};
constexpr int kKittyFirstDigit = 57399;  // KP_0 .. KP_9, KP_DECIMAL: the digits typed
constexpr int kKittyLastDigit = 57409;
constexpr int kKittyPause = 57362;
// tmux 3.2 to 3.3 send a keypad key with modifiers by tmux's own number for it (KEYC_KP_SLASH
// .. KEYC_KP_PERIOD, in this order), in the CSI u form.
constexpr int kTmuxKeypadFirst = 0x10E1AC;
constexpr std::array<const char*, 16> kTmuxKeypad{{
    "Keypad/",
    "Keypad*",
    "Keypad-",
    "Keypad7",
    "Keypad8",
    "Keypad9",
    "Keypad+",
    "Keypad4",
    "Keypad5",
    "Keypad6",
    "Keypad1",
    "Keypad2",
    "Keypad3",
    "KeypadEnter",
    "Keypad0",
    "Keypad.",
}};

// The keys whose numbers in the CSI u form are their control bytes.
constexpr std::array<NumberedKey, 5> kControlCodeKeys{{
    {0x09, "Tab"},
    {0x0D, "Enter"},
    {kEsc, "Esc"},
    {0x7F, "Backspace"},
    {0x20, "Space"},
}};

std::string ToLower(char c) {
  return std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
}

// One byte on its own (alt: after an ESC, which is how a terminal sends Alt and a key).
std::optional<KeyPress> PressOfByte(char byte, bool alt, char erase) {
  machine::Modifiers modifiers{.alt = alt};
  if (byte == '\r') {
    return KeyPress{"Enter", modifiers};
  }
  if (byte == '\t') {
    return KeyPress{"Tab", modifiers};
  }
  if (byte == TerminalInput::kDel || byte == erase) {
    return KeyPress{"Backspace", modifiers};
  }
  if (byte == kEsc) {
    return KeyPress{"Esc", modifiers};
  }
  // A terminal sends Ctrl and a key as the key's character 0x40 below (Ctrl-A 01, Ctrl-J LF,
  // Ctrl-2 and Ctrl-Space the NUL, as Ctrl-@).
  if (byte >= 0x00 && byte < 0x20) {
    modifiers.ctrl = true;
    return KeyPress{ToLower(static_cast<char>(byte + 0x40)), modifiers};
  }
  if (byte >= 0x20 && byte < 0x7F) {
    return KeyPress{std::string(1, byte), modifiers};
  }
  return std::nullopt;  // a byte of a character outside ASCII: no key of the PC's
}

// The fields "1;5" of a sequence as numbers, each up to its first ':' (the CSI u form's
// alternatives and event types); an empty one is 1, as ECMA-48 defaults it.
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

// xterm's modifier parameter: 1 plus a mask of Shift 1, Alt 2, Ctrl 4 (Meta 8 as Alt), and
// kitty's NumLock 128.
machine::Modifiers ModifiersOf(int parameter) {
  const int mask = parameter - 1;
  return {(mask & 1) != 0, (mask & 4) != 0, (mask & 10) != 0, (mask & 128) != 0};
}

// A keypad key of kitty's: a digit typed says NumLock was on (or Shift); the cursor keys are
// typed with it off, or (where Shift is held and NumLock off) are the digits the BIOS types.
KeyPress KittyKeypadPress(int number, const char* key, machine::Modifiers modifiers) {
  const bool digit = number >= kKittyFirstDigit && number <= kKittyLastDigit;
  modifiers.num_lock = digit || (modifiers.shift && !modifiers.num_lock);
  modifiers.shift = false;
  return KeyPress{key, modifiers};
}

// The key of the CSI u form's number (a character's, or one of the keys above).
std::optional<KeyPress> PressOfNumber(int number, machine::Modifiers modifiers) {
  for (const NumberedKey& k : kControlCodeKeys) {
    if (k.number == number) {
      return KeyPress{k.key, modifiers};
    }
  }
  if (number > 0x20 && number < 0x7F) {
    return KeyPress{std::string(1, static_cast<char>(number)), modifiers};
  }
  for (const NumberedKey& k : kKittyKeys) {
    if (k.number == number) {
      return std::string_view(k.key).starts_with("Keypad")
                 ? KittyKeypadPress(number, k.key, modifiers)
                 : KeyPress{k.key, modifiers};
    }
  }
  if (number == kKittyPause) {
    return KeyPress{"Pause", modifiers};
  }
  if (number >= kTmuxKeypadFirst &&
      number < kTmuxKeypadFirst + static_cast<int>(kTmuxKeypad.size())) {
    return KeyPress{kTmuxKeypad[static_cast<std::size_t>(number - kTmuxKeypadFirst)], modifiers};
  }
  return std::nullopt;
}

// The key press a whole CSI or SS3 sequence stands for, if the BIOS has one.
std::optional<KeyPress> PressOfSequence(char introducer, std::string_view parameters,
                                        std::string_view intermediates, char final) {
  if (!intermediates.empty() ||
      (!parameters.empty() && !std::isdigit(parameters.front()) && parameters.front() != ';')) {
    return std::nullopt;  // private modes, reports and the like: no key
  }
  const std::vector<int> numbers = Parameters(parameters);
  // SS3 carries the modifier alone (ESC O 5 P), CSI as the second field (ESC [ 1 ; 5 P).
  const std::size_t modifier_field = introducer == 'O' ? 0 : 1;
  const machine::Modifiers modifiers = numbers.size() > modifier_field && !parameters.empty()
                                           ? ModifiersOf(numbers[modifier_field])
                                           : machine::Modifiers{};
  if (introducer == '[' && final == '~') {
    if (numbers[0] == 27 && numbers.size() >= 3) {  // xterm's modifyOtherKeys: 27;mods;number
      return PressOfNumber(numbers[2], ModifiersOf(numbers[1]));
    }
    for (const TildeKey& k : kTildeKeys) {
      if (k.number == numbers[0]) {
        return KeyPress{k.key, modifiers};
      }
    }
    return std::nullopt;
  }
  if (introducer == '[' && final == 'u') {
    return PressOfNumber(numbers[0], modifiers);
  }
  if (introducer == '[' && final == 'Z') {
    return KeyPress{"Tab", {.shift = true}};  // the back tab
  }
  if (introducer == 'O') {
    for (const FinalKey& k : kApplicationKeypad) {
      if (k.final == final) {
        return KeyPress{k.key, modifiers};
      }
    }
  }
  for (const FinalKey& k : kFinalKeys) {
    if (k.final == final) {
      return KeyPress{k.key, modifiers};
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

// The key press of a whole sequence of that length at the start of text.
std::optional<KeyPress> PressOfWholeSequence(std::string_view text, std::size_t length) {
  if (text[1] == '[' && text[2] == '[') {
    return KeyPress{std::string("F") + static_cast<char>('1' + text[3] - 'A'), {}};
  }
  // Parameter bytes first, then intermediate bytes, then the final byte.
  const std::string_view inner = text.substr(2, length - 3);
  std::size_t split = 0;
  while (split < inner.size() && inner[split] >= 0x30) {
    ++split;
  }
  return PressOfSequence(text[1], inner.substr(0, split), inner.substr(split), text[length - 1]);
}

bool StartsSequence(std::string_view text) {
  return text.size() > 1 && text[0] == kEsc && (text[1] == '[' || text[1] == 'O');
}

// What an ESC at the start of text is: how many bytes it takes with it and the key press they
// are (if the BIOS has one), or nothing while the next read may complete it.
struct Escape {
  std::size_t length;
  std::optional<KeyPress> press;
};

std::optional<Escape> ReadEscape(std::string_view text, bool idle, char erase) {
  const std::optional<KeyPress> esc = KeyPress{"Esc", {}};
  if (text.size() == 1) {
    return idle ? std::optional(Escape{1, esc}) : std::nullopt;
  }
  if (StartsSequence(text)) {
    if (const std::size_t length = SequenceLength(text)) {
      return Escape{length, PressOfWholeSequence(text, length)};
    }
    if (!idle) {
      return std::nullopt;  // the rest of the sequence is on its way
    }
    // ESC [ or ESC O with nothing after it: Alt and that key; a sequence cut short: nothing.
    return text.size() == 2 ? Escape{2, PressOfByte(text[1], true, erase)}
                            : Escape{text.size(), std::nullopt};
  }
  if (text[1] == kEsc) {
    // Esc twice is Alt+Esc; before a sequence, Alt and the sequence's key.
    if (text.size() == 2 && !idle) {
      return std::nullopt;
    }
    if (StartsSequence(text.substr(1))) {
      const std::optional<Escape> sequence = ReadEscape(text.substr(1), idle, erase);
      if (!sequence) {
        return std::nullopt;
      }
      if (sequence->length > 2 && sequence->press) {
        KeyPress press = *sequence->press;
        press.modifiers.alt = true;
        return Escape{1 + sequence->length, press};
      }
    }
    return Escape{2, KeyPress{"Esc", {.alt = true}}};
  }
  // Esc and a hotkey's byte (Ctrl+\): the Esc, and the hotkey is still heard.
  if (const auto alone = PressOfByte(text[1], false, erase);
      alone && HotkeyFor(*alone, LiveFrontEnd::Terminal)) {
    return Escape{1, esc};
  }
  return Escape{2, PressOfByte(text[1], true, erase)};  // Alt and a key
}

}  // namespace

TerminalKeys TerminalInput::Feed(const std::string& bytes, bool idle) {
  pending_ += bytes;
  TerminalKeys out;
  const auto take = [&out](const std::optional<KeyPress>& press) {
    if (!press) {
      return;
    }
    if (const auto hotkey = HotkeyFor(*press, LiveFrontEnd::Terminal)) {
      out.hotkeys.push_back(*hotkey);
    } else if (const auto key = machine::KeyForName(press->key, press->modifiers)) {
      out.keys.push_back(*key);
    }
  };
  std::size_t at = 0;
  while (at < pending_.size()) {
    const std::string_view rest = std::string_view(pending_).substr(at);
    if (rest[0] != kEsc) {
      take(PressOfByte(rest[0], false, erase_));
      ++at;
      continue;
    }
    const std::optional<Escape> escape = ReadEscape(rest, idle, erase_);
    if (!escape) {
      break;  // the next read tells
    }
    take(escape->press);
    at += escape->length;
  }
  pending_.erase(0, at);
  return out;
}

}  // namespace host
