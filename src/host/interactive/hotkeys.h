// The hotkeys of a live run, as one table: each row a chord (the key and the shift keys held
// with it), what it does and the front ends that take it. The chords are ones that the
// program's keys never use, so that a hotkey never reaches the program. Each front end turns
// its own events into key presses (key names and modifiers) and asks HotkeyFor which hotkey a
// press is, if any; --help, the manual page, the README and the page's buttons name the chords
// as ChordText writes them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "machine/bios_keys.h"

namespace host {

enum class Hotkey {
  FullScreen,
  Screenshot,
  AudioRecording,
  VgmCapture,
  Inspector,
  Pause,
  VolumeUp,
  VolumeDown,
  SwitchOff
};

// The live front ends, as the bits of a set of them.
enum class LiveFrontEnd : std::uint8_t { Window = 1, Page = 2, Terminal = 4 };

// A key pressed with shift keys held: the key by its name as machine::KeyForName knows the
// keys of the keyboard ("Enter", "F5", "Pause", "=", "\\", "Keypad7", "k"), and the modifiers
// (NumLock among them, which no chord looks at).
struct KeyPress {
  std::string key;
  machine::Modifiers modifiers;
};

struct Chord {
  machine::Modifiers modifiers;
  std::string_view key;
};

struct HotkeyRow {
  Hotkey hotkey;
  Chord chord;
  std::uint8_t front_ends;  // LiveFrontEnd bits
  std::string_view does;    // "start/stop an audio recording"
};

// In the order in which the help names them.
std::span<const HotkeyRow> Hotkeys();

bool TakesHotkey(const HotkeyRow& row, LiveFrontEnd front_end);

// A chord as the help, the documents and the page write it: "Ctrl+Alt+=", "Alt+Enter", "F11".
std::string ChordText(const Chord& chord);
// The whole row: "Ctrl+F6 start/stop an audio recording".
std::string HotkeyText(const HotkeyRow& row);

// The hotkey that a key press is in that front end: the row whose chord is this key with
// exactly these shift keys held.
std::optional<Hotkey> HotkeyFor(const KeyPress& press, LiveFrontEnd front_end);

}  // namespace host
