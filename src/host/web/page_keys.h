// A page's KeyboardEvents as key presses of a PC keyboard, made as the window makes them
// (window/sdl_keys.h): the key by its name among the keyboard's keys with the shift keys held,
// which the hotkeys' table looks up and the BIOS makes a key word, but for a character typed
// without Ctrl or Alt, which is the layout's character with its key's scan code.
#pragma once

#include <optional>
#include <string_view>

#include "host/interactive/hotkeys.h"
#include "machine/keyboard.h"

namespace host {

// What a keydown event says: its `key` (the character typed, or the key's name), its `code`
// (the key's place on a US keyboard, "KeyC", whatever the layout), the modifiers held and
// NumLock (getModifierState). Ctrl+letter and Alt+letter take the layout's letter, as the window
// does, and a chord that types no character of the PC's (as Option does on a Mac) the place's.
// AltGr types characters: an event with it is read for its character alone.
struct PageKeyEvent {
  std::string_view key{};
  std::string_view code{};
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool alt_graph = false;
  bool num_lock = false;
};

// The page's actions of the hotkeys that it takes, by the names web/page.js gives them
// (fmnoise_key gives the position).
struct PageHotkeyAction {
  Hotkey hotkey;
  std::string_view action;
};
inline constexpr PageHotkeyAction kPageHotkeyActions[] = {
    {Hotkey::FullScreen, "fullScreen"},
    {Hotkey::Screenshot, "screenshot"},
    {Hotkey::AudioRecording, "audioRecording"},
    {Hotkey::VgmCapture, "vgmCapture"},
    {Hotkey::Pause, "pause"},
    {Hotkey::Inspector, "inspector"},
};

// The key of a key press, or nothing for a key the PC's keyboard does not have.
std::optional<KeyPress> KeyPressOf(const PageKeyEvent& event);
// The BIOS key of a key press that is no hotkey, or nothing.
std::optional<machine::BiosKey> KeyFor(const PageKeyEvent& event);

}  // namespace host
