// The hotkeys of a live run, as one table: chords that the program's keys never use, so that a
// hotkey never reaches the program. The window reads them from SDL's key events, the page from
// the browser's (with F11 for full screen besides, and a slider for the volume); --help and the
// manual page name them as this table does.
#pragma once

#include <span>
#include <string_view>

namespace host {

enum class Hotkey {
  FullScreen,
  Screenshot,
  AudioRecording,
  VgmCapture,
  Inspector,
  Pause,
  VolumeUp,
  VolumeDown
};

struct HotkeyRow {
  Hotkey hotkey;
  std::string_view chord;  // "Ctrl+F6"
  std::string_view does;   // "start/stop an audio recording"
};

// In the order in which the help names them.
std::span<const HotkeyRow> Hotkeys();

}  // namespace host
