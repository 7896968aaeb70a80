// A page's KeyboardEvents as the keys of a PC keyboard, made exactly as the window makes them
// (window/sdl_keys.h): the character typed with its key's scan code, code 0 and the scan code
// for keys without a character (the keypad's with NumLock off among them), Ctrl and a
// character's key as its control code (Ctrl-C is 03, Ctrl-[ 1B/1A, Ctrl-2 00/03),
// Alt+letter as 0 and the letter's scan code, the named keys with the codes of their chords
// (Shift-Tab, Ctrl-Up, Alt-F1), Ctrl+Pause (Ctrl-Break) as 00/00. The page's
// hotkeys are the window's where a browser lets a page have them, and F11 for full screen.
#pragma once

#include <optional>
#include <string_view>

#include "machine/keyboard.h"

namespace host {

// What a keydown event says: its `key` (the character typed, or the key's name), its `code`
// (the key's place on a US keyboard, "KeyC", whatever the layout) and the modifiers held.
// Ctrl+letter and Alt+letter take the layout's letter, as the window does, and the place's
// where the chord types no letter.
// AltGr types characters: an event with it is read for its character alone.
struct PageKeyEvent {
  std::string_view key{};
  std::string_view code{};
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool alt_graph = false;
};

enum class PageHotkey { FullScreen, Screenshot, AudioRecording, VgmCapture, Pause, Inspector };
// The names of web/page.js's actions for them, in PageHotkey's order (fmnoise_key gives the
// position).
inline constexpr std::string_view kPageHotkeyActions[] = {
    "fullScreen", "screenshot", "audioRecording", "vgmCapture", "pause", "inspector"};

// The hotkey a key press is, if it is one (Alt+Enter and F11, Ctrl+F5, Ctrl+F6, Ctrl+F7,
// Alt+Pause, Ctrl+F8).
std::optional<PageHotkey> HotkeyFor(const PageKeyEvent& event);
// The BIOS key of a key press, or nothing for a key the PC's keyboard does not have.
std::optional<machine::BiosKey> KeyFor(const PageKeyEvent& event);

}  // namespace host
