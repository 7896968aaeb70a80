#include "host/interactive/hotkeys.h"

#include <cctype>

namespace host {
namespace {

constexpr std::uint8_t kWindow = static_cast<std::uint8_t>(LiveFrontEnd::Window);
constexpr std::uint8_t kPage = static_cast<std::uint8_t>(LiveFrontEnd::Page);
constexpr std::uint8_t kTerminal = static_cast<std::uint8_t>(LiveFrontEnd::Terminal);

constexpr machine::Modifiers kNone{};
constexpr machine::Modifiers kCtrl{.ctrl = true};
constexpr machine::Modifiers kAlt{.alt = true};
constexpr machine::Modifiers kCtrlAlt{.ctrl = true, .alt = true};

constexpr HotkeyRow kHotkeys[] = {
    {Hotkey::FullScreen, {kAlt, "Enter"}, kWindow | kPage, "full screen"},
    // A browser's own key for it; the window leaves F11 to the PC.
    {Hotkey::FullScreen, {kNone, "F11"}, kPage, "full screen"},
    {Hotkey::Screenshot, {kCtrl, "F5"}, kWindow | kPage, "screenshot"},
    {Hotkey::AudioRecording, {kCtrl, "F6"}, kWindow | kPage, "start/stop an audio recording"},
    {Hotkey::VgmCapture, {kCtrl, "F7"}, kWindow | kPage, "start/stop a VGM capture"},
    {Hotkey::Inspector, {kCtrl, "F8"}, kWindow | kPage, "show/hide the inspector's panel"},
    {Hotkey::Pause, {kAlt, "Pause"}, kWindow | kPage, "pause"},
    // The BIOS has no key with Ctrl and Alt together. (The page has a slider.)
    {Hotkey::VolumeUp, {kCtrlAlt, "="}, kWindow, "volume up"},
    {Hotkey::VolumeDown, {kCtrlAlt, "-"}, kWindow, "volume down"},
    // A terminal has no window to close: the PC's own Ctrl+\ (1C/2B) is given up for it.
    {Hotkey::SwitchOff, {kCtrl, "\\"}, kTerminal, "switch the emulated PC off"},
};

bool SameShiftKeys(const machine::Modifiers& a, const machine::Modifiers& b) {
  return a.shift == b.shift && a.ctrl == b.ctrl && a.alt == b.alt;
}

}  // namespace

std::span<const HotkeyRow> Hotkeys() {
  return kHotkeys;
}

bool TakesHotkey(const HotkeyRow& row, LiveFrontEnd front_end) {
  return (row.front_ends & static_cast<std::uint8_t>(front_end)) != 0;
}

std::string ChordText(const Chord& chord) {
  std::string text;
  if (chord.modifiers.ctrl) {
    text += "Ctrl+";
  }
  if (chord.modifiers.alt) {
    text += "Alt+";
  }
  if (chord.modifiers.shift) {
    text += "Shift+";
  }
  return text + std::string(chord.key);
}

std::string HotkeyText(const HotkeyRow& row) {
  return ChordText(row.chord) + " " + std::string(row.does);
}

std::optional<Hotkey> HotkeyFor(const KeyPress& press, LiveFrontEnd front_end) {
  for (const HotkeyRow& row : kHotkeys) {
    if (TakesHotkey(row, front_end) && SameShiftKeys(row.chord.modifiers, press.modifiers) &&
        machine::SameKeyName(row.chord.key, press.key)) {
      return row.hotkey;
    }
  }
  return std::nullopt;
}

}  // namespace host
