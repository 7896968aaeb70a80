#include "host/web/page_keys.h"

#include <array>
#include <span>
#include <string>

#include "machine/bios_keys.h"

namespace host {
namespace {

// KeyboardEvent key and code values (UI Events KeyboardEvent key Values and code Values, W3C)
// and the keyboard's key names.
struct NamedPageKey {
  std::string_view page;
  std::string_view name;
};

// The keypad by its places, whatever NumLock makes it.
constexpr std::array<NamedPageKey, 16> kKeypad{{
    {"Numpad0", "Keypad0"},
    {"Numpad1", "Keypad1"},
    {"Numpad2", "Keypad2"},
    {"Numpad3", "Keypad3"},
    {"Numpad4", "Keypad4"},
    {"Numpad5", "Keypad5"},
    {"Numpad6", "Keypad6"},
    {"Numpad7", "Keypad7"},
    {"Numpad8", "Keypad8"},
    {"Numpad9", "Keypad9"},
    {"NumpadDecimal", "Keypad."},
    {"NumpadDivide", "Keypad/"},
    {"NumpadMultiply", "Keypad*"},
    {"NumpadSubtract", "Keypad-"},
    {"NumpadAdd", "Keypad+"},
    {"NumpadEnter", "KeypadEnter"},
}};

// The keys without a character, by their key values. Browsers name Ctrl+Pause by what it does
// (Cancel); Clear is the keypad's 5 with NumLock off, where an event says no place.
constexpr std::array<NamedPageKey, 32> kNamed{{
    {"Escape", "Esc"},
    {"Enter", "Enter"},
    {"Tab", "Tab"},
    {"Backspace", "Backspace"},
    {"ArrowUp", "Up"},
    {"ArrowDown", "Down"},
    {"ArrowLeft", "Left"},
    {"ArrowRight", "Right"},
    {"Home", "Home"},
    {"End", "End"},
    {"PageUp", "PgUp"},
    {"PageDown", "PgDn"},
    {"Insert", "Ins"},
    {"Delete", "Del"},
    {"F1", "F1"},
    {"F2", "F2"},
    {"F3", "F3"},
    {"F4", "F4"},
    {"F5", "F5"},
    {"F6", "F6"},
    {"F7", "F7"},
    {"F8", "F8"},
    {"F9", "F9"},
    {"F10", "F10"},
    {"F11", "F11"},
    {"F12", "F12"},
    {"PrintScreen", "PrtSc"},
    {"ScrollLock", "ScrollLock"},
    {"Pause", "Pause"},
    {"Cancel", "Pause"},
    {"Clear", "Keypad5"},
    {" ", "Space"},
}};

// The character keys by their places on a US keyboard, with the character each types unshifted.
constexpr std::array<NamedPageKey, 21> kCharacterPlaces{{
    {"Backquote", "`"}, {"Digit1", "1"},      {"Digit2", "2"},       {"Digit3", "3"},
    {"Digit4", "4"},    {"Digit5", "5"},      {"Digit6", "6"},       {"Digit7", "7"},
    {"Digit8", "8"},    {"Digit9", "9"},      {"Digit0", "0"},       {"Minus", "-"},
    {"Equal", "="},     {"BracketLeft", "["}, {"BracketRight", "]"}, {"Backslash", "\\"},
    {"Semicolon", ";"}, {"Quote", "'"},       {"Comma", ","},        {"Period", "."},
    {"Slash", "/"},
}};

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsPcCharacter(std::string_view key) {
  return key.size() == 1 && machine::KeyForCharacter(key[0]).has_value();
}

// Kept out of line: inlined, each of its tables would be unrolled into the page's module.
[[gnu::noinline]] std::optional<std::string_view> NameIn(std::span<const NamedPageKey> table,
                                                         std::string_view page) {
  for (const NamedPageKey& named : table) {
    if (named.page == page) {
      return named.name;
    }
  }
  return std::nullopt;
}

// The character key of a chord with Ctrl or Alt: the layout's character, as the window takes
// it from SDL's key symbol; else (where the chord types something else, as Option does on a
// Mac) the character of its place on a US keyboard.
std::optional<std::string_view> ChordCharacter(const PageKeyEvent& event) {
  const std::string_view code = event.code;
  if (IsPcCharacter(event.key)) {
    return event.key;
  }
  if (code.size() == 4 && code.starts_with("Key") && IsLetter(code[3])) {
    return code.substr(3);
  }
  return NameIn(kCharacterPlaces, code);
}

// The name of the key pressed, and the shift keys and NumLock as the BIOS takes them.
std::optional<std::string_view> KeyNameOf(const PageKeyEvent& event,
                                          machine::Modifiers& modifiers) {
  if (const auto keypad = NameIn(kKeypad, event.code)) {
    // The browser has applied NumLock and Shift already where the key types a digit; where it
    // gives the cursor key with Shift held and NumLock off (as Windows does), the BIOS types the
    // digit.
    const bool digit = event.key.size() == 1 && event.key[0] >= '0' && event.key[0] <= '9';
    const bool point = event.key == "." || event.key == ",";
    modifiers.num_lock = digit || point || (event.shift && !event.num_lock);
    modifiers.shift = false;
    return keypad;
  }
  if (const auto named = NameIn(kNamed, event.key)) {
    return named;
  }
  if (modifiers.ctrl || modifiers.alt) {
    return ChordCharacter(event);
  }
  if (IsPcCharacter(event.key)) {
    return event.key;
  }
  return std::nullopt;
}

}  // namespace

std::optional<KeyPress> KeyPressOf(const PageKeyEvent& event) {
  machine::Modifiers modifiers{event.shift, event.ctrl && !event.alt_graph,
                               event.alt && !event.alt_graph, event.num_lock};
  const std::optional<std::string_view> name = KeyNameOf(event, modifiers);
  if (!name) {
    return std::nullopt;
  }
  return KeyPress{std::string(*name), modifiers};
}

std::optional<machine::BiosKey> KeyFor(const PageKeyEvent& event) {
  const std::optional<KeyPress> press = KeyPressOf(event);
  if (!press) {
    return std::nullopt;
  }
  // A character typed as such: the layout's, with its key's scan code on a US keyboard.
  if (press->key.size() == 1 && !press->modifiers.ctrl && !press->modifiers.alt) {
    return machine::KeyForCharacter(press->key[0]);
  }
  return machine::KeyForName(press->key, press->modifiers);
}

}  // namespace host
