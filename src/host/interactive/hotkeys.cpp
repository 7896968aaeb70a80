#include "host/interactive/hotkeys.h"

namespace host {
namespace {

constexpr HotkeyRow kHotkeys[] = {
    {Hotkey::FullScreen, "Alt+Enter", "full screen"},
    {Hotkey::Screenshot, "Ctrl+F5", "screenshot"},
    {Hotkey::AudioRecording, "Ctrl+F6", "start/stop an audio recording"},
    {Hotkey::VgmCapture, "Ctrl+F7", "start/stop a VGM capture"},
    {Hotkey::Inspector, "Ctrl+F8", "show/hide the inspector's panel"},
    {Hotkey::Pause, "Alt+Pause", "pause"},
    // The BIOS has no key with Ctrl and Alt together.
    {Hotkey::VolumeUp, "Ctrl+Alt+=", "volume up"},
    {Hotkey::VolumeDown, "Ctrl+Alt+-", "volume down"},
};

}  // namespace

std::span<const HotkeyRow> Hotkeys() {
  return kHotkeys;
}

}  // namespace host
