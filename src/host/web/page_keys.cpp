#include "host/web/page_keys.h"

#include <array>
#include <cctype>

#include "machine/bios_keys.h"

namespace host {
namespace {

// KeyboardEvent key names (UI Events KeyboardEvent key Values) and the BIOS key names.
struct NamedPageKey {
  std::string_view page;
  std::string_view bios;
};

constexpr std::array<NamedPageKey, 27> kNamed{{
    {"Escape", "Esc"}, {"Enter", "Enter"},    {"Tab", "Tab"},        {"Backspace", "Backspace"},
    {"ArrowUp", "Up"}, {"ArrowDown", "Down"}, {"ArrowLeft", "Left"}, {"ArrowRight", "Right"},
    {"Home", "Home"},  {"End", "End"},        {"PageUp", "PgUp"},    {"PageDown", "PgDn"},
    {"Insert", "Ins"}, {"Delete", "Del"},     {"F1", "F1"},          {"F2", "F2"},
    {"F3", "F3"},      {"F4", "F4"},          {"F5", "F5"},          {"F6", "F6"},
    {"F7", "F7"},      {"F8", "F8"},          {"F9", "F9"},          {"F10", "F10"},
    {"F11", "F11"},    {"F12", "F12"},        {"Clear", "Keypad5"},  // the keypad's 5 with NumLock
                                                                     // off
}};

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The letter of a letter key: the layout's, as the window takes it from SDL's key symbol, else
// (where a chord types something else, as Option does on a Mac) the letter of its place on a US
// keyboard ("KeyC"); or nothing.
std::optional<char> LetterOf(const PageKeyEvent& event) {
  if (event.key.size() == 1 && IsLetter(event.key[0])) {
    return event.key[0];
  }
  const std::string_view code = event.code;
  if (code.size() == 4 && code.starts_with("Key") && IsLetter(code[3])) {
    return code[3];
  }
  return std::nullopt;
}

// Browsers name Ctrl+Pause by what it does.
bool IsPause(std::string_view key) {
  return key == "Pause" || key == "Cancel";
}

bool Ctrl(const PageKeyEvent& event) {
  return event.ctrl && !event.alt_graph;
}
bool Alt(const PageKeyEvent& event) {
  return event.alt && !event.alt_graph;
}

}  // namespace

std::optional<PageHotkey> HotkeyFor(const PageKeyEvent& event) {
  if ((Alt(event) && event.key == "Enter") || event.key == "F11") {
    return PageHotkey::FullScreen;
  }
  if (Ctrl(event) && event.key == "F5") {
    return PageHotkey::Screenshot;
  }
  if (Ctrl(event) && event.key == "F6") {
    return PageHotkey::AudioRecording;
  }
  if (Ctrl(event) && event.key == "F7") {
    return PageHotkey::VgmCapture;
  }
  if (Alt(event) && IsPause(event.key)) {
    return PageHotkey::Pause;
  }
  if (Ctrl(event) && event.key == "F8") {
    return PageHotkey::Inspector;
  }
  return std::nullopt;
}

std::optional<machine::BiosKey> KeyFor(const PageKeyEvent& event) {
  if (Ctrl(event) && IsPause(event.key)) {
    return machine::KeyForName("Ctrl-Break");
  }
  if (const auto letter = LetterOf(event); letter && (Ctrl(event) || Alt(event))) {
    return Ctrl(event) ? machine::KeyForCtrlLetter(*letter) : machine::KeyForAltLetter(*letter);
  }
  for (const NamedPageKey& named : kNamed) {
    if (named.page == event.key) {
      return machine::KeyForName(named.bios, {event.shift, Ctrl(event), Alt(event)});
    }
  }
  // A character: one byte, as the window's typed text gives it (others are not the PC's); with
  // Ctrl or Alt held the window types no text: Ctrl and a character's key is its control code
  // (Ctrl-[ 1B/1A, Ctrl-2 00/03), Alt and it 0 and its scan code.
  if (event.key.size() != 1) {
    return std::nullopt;
  }
  if (Ctrl(event) && Alt(event)) {
    return std::nullopt;
  }
  if (Ctrl(event)) {
    return machine::CtrlKeyForCharacter(event.key[0]);
  }
  if (Alt(event)) {
    return machine::AltKeyForCharacter(
        static_cast<char>(std::tolower(static_cast<unsigned char>(event.key[0]))));
  }
  return machine::KeyForCharacter(event.key[0]);
}

}  // namespace host
